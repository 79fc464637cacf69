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
    {"Metoda: hodinové průměry (%1 hodnot), od nichž se odečte průměrný denní průběh, má-li každá hodina dne "
     "alespoň dvě; dlouhodobý rozptyl s Bartlettovým oknem nejvýše jednoho dne (%2 zpoždění), efektivní počet vzorků "
     "n_eff = %3, Studentovo t(%4) = %5; interval v logaritmickém měřítku, nikdy pod nulou.",
     "Method: hourly means (%1 values), less their mean daily profile when every hour of the day holds two or "
     "more; long-run variance with a Bartlett window of at most one day (%2 lags), effective sample size n_eff = %3, "
     "Student's t(%4) = %5; the interval is taken on the log scale and is never below zero.",
     "Methode: Stundenmittel (%1 Werte), abzüglich ihres mittleren Tagesgangs, wenn jede Stunde des Tages "
     "mindestens zwei hat; Langzeitvarianz mit einem Bartlett-Fenster von höchstens einem Tag (%2 Verzögerungen), "
     "effektiver Stichprobenumfang n_eff = %3, Student-t(%4) = %5; das Intervall wird logarithmisch gebildet und "
     "liegt nie unter null.",
     "Metodo: medie orarie (%1 valori), meno il loro andamento giornaliero medio se ogni ora del giorno ne ha "
     "almeno due; varianza di lungo periodo con una finestra di Bartlett di al massimo un giorno (%2 ritardi), numero "
     "effettivo di campioni n_eff = %3, t di Student(%4) = %5; l'intervallo è calcolato in scala logaritmica e "
     "non scende mai sotto zero."},
    {"Měření je příliš krátké pro interval spolehlivosti: efektivní počet nezávislých hodnot n_eff = %1, "
     "potřeba je alespoň %2.",
     "The test is too short for a confidence interval: the effective number of independent values n_eff = %1, "
     "at least %2 are needed.",
     "Die Messung ist zu kurz für ein Konfidenzintervall: effektive Zahl unabhängiger Werte n_eff = %1, "
     "mindestens %2 sind nötig.",
     "La misura è troppo breve per un intervallo di confidenza: numero effettivo di valori indipendenti "
     "n_eff = %1, ne servono almeno %2."},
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
    {"Měření", "Measurement", "Messung", "Misura"},
    {"Zákazník", "Client", "Auftraggeber", "Committente"},
    {"Účel", "Purpose", "Zweck", "Scopo"},
    {"orientační měření", "screening", "Kurzzeitmessung (Screening)", "misura di screening"},
    {"dlouhodobé měření", "long-term", "Langzeitmessung", "misura a lungo termine"},
    {"po ozdravném opatření", "after mitigation", "nach der Sanierung", "dopo il risanamento"},
    {"pracoviště", "workplace", "Arbeitsplatz", "luogo di lavoro"},
    {"Adresa", "Address", "Adresse", "Indirizzo"},
    {"Budova", "Building", "Gebäude", "Edificio"},
    {"Podlaží", "Floor", "Geschoss", "Piano"},
    {"Místnost", "Room", "Raum", "Locale"},
    {"Umístění v místnosti", "Position in the room", "Position im Raum", "Posizione nel locale"},
    {"Uzavřená budova od", "Closed-building conditions since", "Gebäude geschlossen seit",
     "Edificio chiuso dal"},
    {"Vytápění, větrání, počasí", "Heating, ventilation, weather", "Heizung, Lüftung, Wetter",
     "Riscaldamento, ventilazione, meteo"},
    {"Odchylky od postupu", "Deviations from the protocol", "Abweichungen vom Verfahren",
     "Scostamenti dalla procedura"},
    {"Poznámky", "Notes", "Anmerkungen", "Note"},
    {"Měřil", "Operator", "Durchgeführt von", "Operatore"},
    {"Jméno", "Name", "Name", "Nome"},
    {"Firma", "Company", "Firma", "Ditta"},
    {"Číslo osvědčení nebo oprávnění", "Certification or licence number", "Zertifikats- oder Zulassungsnummer",
     "Numero di certificazione o abilitazione"},
    {"Přístroj", "Instrument", "Messgerät", "Strumento"},
    {"Kalibrace", "Calibrated on", "Kalibriert am", "Tarato il"},
    {"Laboratoř", "Laboratory", "Labor", "Laboratorio"},
    {"Číslo kalibračního listu", "Certificate number", "Nummer des Kalibrierscheins", "Numero del certificato"},
    {"Nejistota kalibračního faktoru (k = 2)", "Uncertainty of the calibration factor (k = 2)",
     "Unsicherheit des Kalibrierfaktors (k = 2)", "Incertezza del fattore di taratura (k = 2)"},
    {"Příští kalibrace", "Next calibration due", "Nächste Kalibrierung fällig", "Prossima taratura entro"},
    {"Kalibrace přístroje není zaznamenána: výsledek nelze doložit kalibrací.",
     "The instrument's calibration is not recorded: the result is not backed by a calibration.",
     "Die Kalibrierung des Messgeräts ist nicht erfasst: Das Ergebnis ist durch keine Kalibrierung belegt.",
     "La taratura dello strumento non è registrata: il risultato non è supportato da una taratura."},
    {"Kalibrace přístroje měla být obnovena %1 a je prošlá.",
     "The instrument's calibration was due on %1 and is past due.",
     "Die Kalibrierung des Messgeräts war am %1 fällig und ist abgelaufen.",
     "La taratura dello strumento era dovuta il %1 ed è scaduta."},
    {"Výsledek", "Result", "Ergebnis", "Risultato"},
    {"95% interval včetně nejistoty kalibrace", "95 % interval with the calibration uncertainty",
     "95-%-Intervall mit der Kalibrierunsicherheit", "Intervallo al 95 % con l'incertezza di taratura"},
    {"95% interval (statistický)", "95 % interval (statistical)", "95-%-Intervall (statistisch)",
     "Intervallo al 95 % (statistico)"},
    {"příliš krátké pro interval", "too short for an interval", "zu kurz für ein Intervall",
     "troppo breve per un intervallo"},
    {"Kombinovaná nejistota: statistická %1 a kalibrační %2 sečtené kvadraticky, %3 stupňů volnosti "
     "(Welch–Satterthwaite), koeficient rozšíření k = %4.",
     "Combined uncertainty: the statistical %1 and the calibration's %2 added in quadrature, %3 degrees of freedom "
     "(Welch–Satterthwaite), coverage factor k = %4.",
     "Kombinierte Unsicherheit: die statistische %1 und die der Kalibrierung %2 quadratisch addiert, %3 "
     "Freiheitsgrade (Welch–Satterthwaite), Erweiterungsfaktor k = %4.",
     "Incertezza combinata: quella statistica %1 e quella di taratura %2 sommate in quadratura, %3 gradi di "
     "libertà (Welch–Satterthwaite), fattore di copertura k = %4."},
    {"Nejistota kalibrace není známa: interval je pouze statistický.",
     "The calibration's uncertainty is not known: the interval is the statistical one only.",
     "Die Unsicherheit der Kalibrierung ist nicht bekannt: Das Intervall ist nur das statistische.",
     "L'incertezza di taratura non è nota: l'intervallo è solo quello statistico."},
    {"Co výsledek znamená: referenční úrovně jsou průměry za celý rok. Měření trvající několik dní je orientační: "
     "radon se mění s počasím a ročním obdobím, takže jeho průměr není roční průměr. Výsledek blízko referenční "
     "úrovně vyžaduje dlouhodobé měření.",
     "What the result means: reference levels are annual averages. A test of a few days screens the building: "
     "radon varies with the weather and the season, so its mean is not the annual average. A result near the "
     "reference level calls for a long-term test.",
     "Was das Ergebnis bedeutet: Referenzwerte sind Jahresmittelwerte. Eine Messung über wenige Tage ist eine "
     "Kurzzeitmessung: Radon schwankt mit Wetter und Jahreszeit, ihr Mittelwert ist also nicht der "
     "Jahresmittelwert. Ein Ergebnis nahe dem Referenzwert erfordert eine Langzeitmessung.",
     "Cosa significa il risultato: i livelli di riferimento sono medie annuali. Una misura di pochi giorni è di "
     "screening: il radon varia con il meteo e la stagione, quindi la sua media non è la media annuale. Un "
     "risultato vicino al livello di riferimento richiede una misura a lungo termine."},
    {"Doporučení měřicího", "Operator's recommendation", "Empfehlung des Messenden",
     "Raccomandazione dell'operatore"},
    {"Podpis", "Signature", "Unterschrift", "Firma"},
    {"Místo", "Place", "Ort", "Luogo"},
    {"Datum", "Date", "Datum", "Data"},
    {"Podpis", "Signature", "Unterschrift", "Firma"},
    {"Strana %1 z %2", "Page %1 of %2", "Seite %1 von %2", "Pagina %1 di %2"},
    {"Protokol č. %1", "Report %1", "Bericht Nr. %1", "Rapporto n. %1"},
    {"Prvních %1 h po umístění (do %2, %3 záznamů) není zahrnuto v žádném údaji.",
     "The first %1 h after placement (until %2, %3 records) are left out of every figure.",
     "Die ersten %1 h nach dem Aufstellen (bis %2, %3 Datensätze) sind in keinem Wert enthalten.",
     "Le prime %1 h dopo il posizionamento (fino al %2, %3 registrazioni) sono escluse da tutti i valori."},
    {"* neúplný den: méně záznamů než za celý den", "* partial day: fewer records than a whole day",
     "* unvollständiger Tag: weniger Datensätze als ein ganzer Tag",
     "* giorno parziale: meno registrazioni di un giorno intero"},
    {"záz.", "rec.", "Ds.", "reg."},
    {"Údaje", "Figures", "Werte", "Valori"},
    {"Protokol o měření radonu v budově", "Radon survey of a building", "Bericht über die Radonmessung im Gebäude",
     "Rapporto di misura del radon nell'edificio"},
    {"Místnosti", "Rooms", "Räume", "Locali"},
    {"Závěr pro budovu", "Conclusion for the building", "Ergebnis für das Gebäude", "Conclusione per l'edificio"},
    {"Rozhoduje místnost s nejvyšším průměrem: %1.", "The room with the highest mean decides: %1.",
     "Es entscheidet der Raum mit dem höchsten Mittelwert: %1.", "Decide il locale con la media più alta: %1."},
    {"pod", "below", "unter", "inferiore"},
    {"nad", "above", "über", "superiore"},
    {"nelze rozhodnout", "not decidable", "nicht entscheidbar", "non decidibile"},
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
