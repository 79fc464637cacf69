#include "archive/report_texts.h"

#include <array>

namespace kestrel::archive {

namespace {

using Texts = std::array<const char*, 4>;  // cz, en, de, it

// In TextId order.
const Texts kTexts[] = {
    {"Protokol o měření radonu", "Radon measurement report", "Bericht über die Radonmessung",
     "Rapporto di misura del radon"},
    {"Sonda", "Probe", "Sonde", "Sonda"},
    {"Výrobní číslo", "Serial number", "Seriennummer", "Numero di serie"},
    {"Kód přístroje", "Device code", "Gerätecode", "Codice dello strumento"},
    {"Firmware", "Firmware", "Firmware", "Firmware"},
    {"neznámý", "unknown", "unbekannt", "sconosciuto"},
    {"Období", "Period", "Zeitraum", "Periodo"},
    {"Doba měření", "Test duration", "Messdauer", "Durata della misura"},
    {"Počet záznamů", "Records", "Anzahl der Datensätze", "Numero di registrazioni"},
    {"Interval záznamů (medián)", "Record interval (median)", "Aufzeichnungsintervall (Median)",
     "Intervallo di registrazione (mediana)"},
    {"Objemová aktivita radonu", "Radon concentration", "Radonkonzentration", "Concentrazione di radon"},
    {"metoda", "method", "Methode", "metodo"},
    {"Průměr", "Mean", "Mittelwert", "Media"},
    {"Medián", "Median", "Median", "Mediana"},
    {"Směrodatná odchylka", "Standard deviation", "Standardabweichung", "Deviazione standard"},
    {"Minimum", "Minimum", "Minimum", "Minimo"},
    {"Maximum", "Maximum", "Maximum", "Massimo"},
    {"Referenční úroveň", "Reference level", "Referenzwert", "Livello di riferimento"},
    {"Záznamy nad referenční úrovní", "Records above the reference level", "Datensätze über dem Referenzwert",
     "Registrazioni sopra il livello di riferimento"},
    {"Hodiny nad referenční úrovní", "Hours above the reference level", "Stunden über dem Referenzwert",
     "Ore sopra il livello di riferimento"},
    {"Teplota", "Temperature", "Temperatur", "Temperatura"},
    {"Vlhkost", "Humidity", "Luftfeuchte", "Umidità"},
    {"95% interval spolehlivosti průměru", "95 % confidence interval of the mean",
     "95-%-Konfidenzintervall des Mittelwerts", "Intervallo di confidenza al 95 % della media"},
    {"Metoda: efektivní počet vzorků n_eff = n·(1−r₁)/(1+r₁) z autokorelace se zpožděním 1 "
     "r₁ = %1, n_eff = %2, Studentovo t(%3) = %4.",
     "Method: effective sample size n_eff = n·(1−r₁)/(1+r₁) from the lag-1 autocorrelation "
     "r₁ = %1, n_eff = %2, Student's t(%3) = %4.",
     "Methode: effektiver Stichprobenumfang n_eff = n·(1−r₁)/(1+r₁) aus der Autokorrelation "
     "bei Verschiebung 1, r₁ = %1, n_eff = %2, Student-t(%3) = %4.",
     "Metodo: numero effettivo di campioni n_eff = n·(1−r₁)/(1+r₁) dall'autocorrelazione "
     "con ritardo 1 r₁ = %1, n_eff = %2, t di Student(%3) = %4."},
    {"Pro interval spolehlivosti je příliš málo nezávislých hodnot (n_eff = %1).",
     "Too few independent values for a confidence interval (n_eff = %1).",
     "Zu wenige unabhängige Werte für ein Konfidenzintervall (n_eff = %1).",
     "Troppo pochi valori indipendenti per un intervallo di confidenza (n_eff = %1)."},
    {"Závěr", "Conclusion", "Ergebnis", "Conclusione"},
    {"Průměrná objemová aktivita radonu je se spolehlivostí 95 % POD referenční úrovní %1.",
     "At 95 % confidence the mean radon concentration is BELOW the reference level of %1.",
     "Mit 95 % Sicherheit liegt die mittlere Radonkonzentration UNTER dem Referenzwert von %1.",
     "Con una confidenza del 95 % la concentrazione media di radon è INFERIORE al livello di riferimento di %1."},
    {"Průměrná objemová aktivita radonu je se spolehlivostí 95 % NAD referenční úrovní %1.",
     "At 95 % confidence the mean radon concentration is ABOVE the reference level of %1.",
     "Mit 95 % Sicherheit liegt die mittlere Radonkonzentration ÜBER dem Referenzwert von %1.",
     "Con una confidenza del 95 % la concentrazione media di radon è SUPERIORE al livello di riferimento di %1."},
    {"Se spolehlivostí 95 % NELZE ROZHODNOUT, zda je průměrná objemová aktivita radonu pod, nebo nad "
     "referenční úrovní %1.",
     "At 95 % confidence it is NOT DECIDABLE whether the mean radon concentration is below or above the "
     "reference level of %1.",
     "Mit 95 % Sicherheit ist NICHT ENTSCHEIDBAR, ob die mittlere Radonkonzentration unter oder über dem "
     "Referenzwert von %1 liegt.",
     "Con una confidenza del 95 % NON È DECIDIBILE se la concentrazione media di radon sia inferiore o "
     "superiore al livello di riferimento di %1."},
    {"Upozornění: měření trvalo %1 h, méně než 48 hodin, které jsou obvyklým minimem měření kontinuálním "
     "monitorem.",
     "Warning: the test lasted %1 h, less than the 48 hours that are the usual minimum for a test with a "
     "continuous monitor.",
     "Warnung: Die Messung dauerte %1 h, weniger als die 48 Stunden, die für eine Messung mit einem "
     "kontinuierlichen Monitor üblicherweise mindestens nötig sind.",
     "Attenzione: la misura è durata %1 h, meno delle 48 ore che sono il minimo usuale per una misura con "
     "un monitor in continuo."},
    {"Upozornění: v záznamech jsou mezery (počet: %1, nejdelší %2 h, od %3).",
     "Warning: the records have %1 gap(s) (the longest %2 h, from %3).",
     "Warnung: Die Aufzeichnung hat %1 Lücke(n) (die längste %2 h, ab %3).",
     "Attenzione: le registrazioni hanno delle interruzioni (numero: %1, la più lunga %2 h, dal %3)."},
    {"V období nejsou žádné záznamy.", "There are no records in the period.",
     "Im Zeitraum gibt es keine Datensätze.", "Nel periodo non ci sono registrazioni."},
    {"Denní průměry", "Daily means", "Tagesmittelwerte", "Medie giornaliere"},
    {"Průměry za %1denní úseky od data", "Means over %1 days from the date", "Mittelwerte über %1 Tage ab dem Datum",
     "Medie su %1 giorni dalla data"},
    {"Datum", "Date", "Datum", "Data"},
    {"Průběh měření", "History of the period", "Verlauf im Zeitraum", "Andamento nel periodo"},
    {"Vytvořeno %1", "Created %1", "Erstellt am %1", "Creato il %1"},
    {"Uložit obrázek…", "Save image…", "Bild speichern…", "Salva immagine…"},
    {"Protokol…", "Report…", "Bericht…", "Rapporto…"},
    {"Upozornění: v období se změnila metoda měření: %1 záznamů metody A a %2 záznamů metody AC. Údaje "
     "protokolu jsou pro metodu %3; záznamy druhé metody v nich nejsou.",
     "Warning: the measuring method changed in the period: %1 records of method A and %2 records of method AC. "
     "The figures are for method %3; the records of the other method are not in them.",
     "Warnung: Im Zeitraum wechselte die Messmethode: %1 Datensätze der Methode A und %2 der Methode AC. "
     "Die Werte gelten für die Methode %3; die Datensätze der anderen Methode sind nicht enthalten.",
     "Attenzione: nel periodo il metodo di misura è cambiato: %1 registrazioni del metodo A e %2 del metodo AC. "
     "I valori sono del metodo %3; le registrazioni dell'altro metodo non vi sono comprese."},
    {"Upozornění: %1 záznamů má hodnotu radonu mimo rozsah sondy; v údajích protokolu nejsou.",
     "Warning: %1 record(s) hold a radon value outside what the probe can report; they are left out of every figure.",
     "Warnung: %1 Datensätze haben einen Radonwert außerhalb dessen, was die Sonde melden kann; sie sind in "
     "keinem Wert enthalten.",
     "Attenzione: %1 registrazioni hanno un valore di radon fuori da quanto la sonda può misurare; sono escluse "
     "da tutti i valori."},
    {"Upozornění: %1 záznamů má stejný čas sondy jako jiný záznam s jinými hodnotami (hodiny sondy byly "
     "vráceny zpět); oba jsou v údajích protokolu.",
     "Warning: %1 record(s) share their probe time with a record of other values (the probe clock was set "
     "back); both are in the figures.",
     "Warnung: %1 Datensätze haben dieselbe Sondenzeit wie ein Datensatz mit anderen Werten (die Uhr der "
     "Sonde wurde zurückgestellt); beide sind in den Werten enthalten.",
     "Attenzione: %1 registrazioni hanno lo stesso orario della sonda di una registrazione con altri valori "
     "(l'orologio della sonda è stato riportato indietro); entrambe sono nei valori."},
    {"Upozornění: %1 hodnot teploty nebo vlhkosti je mimo rozsah čidla; v údajích protokolu nejsou.",
     "Warning: %1 temperature or humidity value(s) are outside what the sensor can report; they are left out.",
     "Warnung: %1 Temperatur- oder Feuchtewerte liegen außerhalb dessen, was der Sensor melden kann; sie sind "
     "nicht enthalten.",
     "Attenzione: %1 valori di temperatura o umidità sono fuori da quanto il sensore può misurare; sono esclusi."},
};

static_assert(std::size(kTexts) == size_t(TextId::Count), "one row of texts a TextId");

}  // namespace

QString ReportText(TextId id, int language)
{
    const int column = language >= 0 && language < 4 ? language : 1;
    return QString::fromUtf8(kTexts[int(id)][column]);
}

QString RadonName(RadonMethod method, int)
{
    return method == RadonMethod::AC ? QStringLiteral("Rn AC") : QStringLiteral("Rn A");
}

QString UnitName(ConcentrationUnit unit)
{
    return unit == ConcentrationUnit::PciPerL ? QStringLiteral("pCi/L") : QStringLiteral("Bq/m³");
}

int ReportLanguageIndex(const QString& code)
{
    static const QStringList codes{QStringLiteral("cz"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("it")};
    return int(codes.indexOf(code.toLower()));
}

}  // namespace kestrel::archive
