/*
 * Holds every fixed text of the measurement report in four languages and looks it up on demand.
 * kTexts is a table with one row per TextId, in the enum's order, and four columns in the order
 * Czech, English, German, Italian. ReportLanguageIndex turns a language code into a column number,
 * and ReportText takes an id and that number and returns the row's text for that column. A code it
 * does not know gives -1, and ReportText reads any number outside 0..3 as English. RadonName and
 * UnitName return texts that are the same in every language, so they take no table row.
 */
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
    {"Model monitoru (kód přístroje)", "Monitor model (device code)", "Monitormodell (Gerätecode)",
     "Modello del monitor (codice dello strumento)"},
    {"Firmware", "Firmware", "Firmware", "Firmware"},
    {"neznámý", "unknown", "unbekannt", "sconosciuto"},
    {"Období", "Period", "Zeitraum", "Periodo"},
    {"Vyhodnocená data", "Analysed data", "Ausgewertete Daten", "Dati analizzati"},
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
    {"Upozornění: %1 záznamů sdílí %2 časů sondy se záznamy jiných hodnot (hodiny sondy byly vráceny zpět nebo "
     "sonda začala znovu). Nelze určit, který záznam patří k měření, proto žádná verze těchto časů není v údajích "
     "protokolu: vynecháno %3 h; každý čas sondy se počítá nejvýše jednou.",
     "Warning: %1 record(s) at %2 probe time(s) conflict with records of other values (the probe clock was set "
     "back or the probe restarted). Which one belongs to the test cannot be told, so no version of those times is "
     "in the figures: %3 h are left out; each probe time counts at most once.",
     "Warnung: %1 Datensätze zu %2 Sondenzeiten widersprechen Datensätzen mit anderen Werten (die Uhr der Sonde "
     "wurde zurückgestellt oder die Sonde neu gestartet). Welcher zur Messung gehört, ist nicht feststellbar, daher "
     "ist keine Fassung dieser Zeiten in den Werten: %3 h sind ausgelassen; jede Sondenzeit zählt höchstens einmal.",
     "Attenzione: %1 registrazioni in %2 orari della sonda sono in conflitto con registrazioni di altri valori "
     "(l'orologio della sonda è stato riportato indietro o la sonda è ripartita). Non si può stabilire quale "
     "appartenga alla misura, quindi nessuna versione di quegli orari è nei valori: %3 h sono escluse; ogni orario "
     "della sonda conta al più una volta."},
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
    {"Není zaznamenána žádná kalibrace přístroje s datem nejpozději v den začátku měření (%1): výsledek nelze "
     "doložit kalibrací a postup vyžaduje přístroj kalibrovaný v posledních 12 měsících.",
     "No calibration of the instrument dated on or before the start of the measurement (%1) is recorded: the "
     "result is not backed by a calibration, and the protocol asks for an instrument calibrated within the last "
     "12 months.",
     "Es ist keine Kalibrierung des Messgeräts mit einem Datum bis zum Beginn der Messung (%1) erfasst: Das "
     "Ergebnis ist durch keine Kalibrierung belegt, und das Verfahren verlangt ein in den letzten 12 Monaten "
     "kalibriertes Messgerät.",
     "Non è registrata alcuna taratura dello strumento con data entro l'inizio della misura (%1): il risultato "
     "non è supportato da una taratura e la procedura richiede uno strumento tarato negli ultimi 12 mesi."},
    {"Kalibrace platná při měření (%1, list %2) měla být obnovena %3, před koncem měření (%4): během měření "
     "byla prošlá.",
     "The calibration in force during the measurement (%1, certificate %2) was due on %3, before the measurement "
     "ended (%4): it was past due during the measurement.",
     "Die während der Messung gültige Kalibrierung (%1, Kalibrierschein %2) war am %3 fällig, vor dem Ende der "
     "Messung (%4): Sie war während der Messung abgelaufen.",
     "La taratura in vigore durante la misura (%1, certificato %2) era dovuta il %3, prima della fine della "
     "misura (%4): durante la misura era scaduta."},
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
    {"Budova je pod referenční úrovní, jen když je pod ní každá místnost, a nad ní, když je nad ní kterákoli "
     "místnost.",
     "The building is below the reference level only when every room is below it, and above it when any room is "
     "above it.",
     "Das Gebäude liegt nur dann unter dem Referenzwert, wenn jeder Raum darunter liegt, und darüber, wenn "
     "irgendein Raum darüber liegt.",
     "L'edificio è inferiore al livello di riferimento solo se ogni locale lo è, e superiore se lo è un "
     "qualsiasi locale."},
    {"pod", "below", "unter", "inferiore"},
    {"nad", "above", "über", "superiore"},
    {"nelze rozhodnout", "not decidable", "nicht entscheidbar", "non decidibile"},
    {"Postup", "Protocol", "Verfahren", "Procedura"},
    {"ANSI/AARST MAH-2014 (krátkodobé měření kontinuálním monitorem)",
     "ANSI/AARST MAH-2014 (short-term test with a continuous monitor)",
     "ANSI/AARST MAH-2014 (Kurzzeitmessung mit einem kontinuierlichen Monitor)",
     "ANSI/AARST MAH-2014 (misura a breve termine con un monitor in continuo)"},
    {"Umístění sondy", "Placement", "Aufstellung der Sonde", "Posizionamento della sonda"},
    {"Co omezuje výsledek", "What limits the result", "Was das Ergebnis einschränkt", "Cosa limita il risultato"},
    {"Podle použitého postupu (%1) výsledek NENÍ PLATNÝ pro závěr vůči referenční úrovni %2: důvody jsou uvedeny "
     "výše.",
     "Under the protocol followed (%1) the result is NOT VALID for a conclusion on the reference level of %2: the "
     "reasons are given above.",
     "Nach dem angewandten Verfahren (%1) ist das Ergebnis NICHT GÜLTIG für eine Aussage zum Referenzwert von %2: "
     "die Gründe stehen oben.",
     "Secondo la procedura seguita (%1) il risultato NON È VALIDO per una conclusione sul livello di riferimento di "
     "%2: i motivi sono indicati sopra."},
    {"neplatné", "not valid", "nicht gültig", "non valido"},
    {"Jde o pohled na úsek záznamů, ne o měření umístěné podle postupu: pravidla postupu pro umístění, dobu a "
     "podmínky nejsou ověřena.",
     "This is a look at a range of records, not a test placed under the protocol: the protocol's rules on "
     "placement, duration and conditions are not checked.",
     "Dies ist ein Blick auf einen Abschnitt von Datensätzen, keine nach dem Verfahren aufgestellte Messung: Die "
     "Regeln des Verfahrens zu Aufstellung, Dauer und Bedingungen sind nicht geprüft.",
     "Questo è uno sguardo a un intervallo di registrazioni, non una misura posizionata secondo la procedura: le "
     "regole della procedura su posizionamento, durata e condizioni non sono verificate."},
    {"Jediná zaznamenaná kalibrace (%1, list %2) má datum po začátku měření (%3): měření nedokládá.",
     "The only recorded calibration (%1, certificate %2) is dated after the measurement began (%3): it does not "
     "back the measurement.",
     "Die einzige erfasste Kalibrierung (%1, Kalibrierschein %2) ist nach dem Beginn der Messung (%3) datiert: Sie "
     "belegt die Messung nicht.",
     "L'unica taratura registrata (%1, certificato %2) è datata dopo l'inizio della misura (%3): non supporta la "
     "misura."},
    {"Sonda byla umístěna %1 h, méně než %2 h, které postup požaduje pro měření.",
     "The probe was placed for %1 h, less than the %2 h the protocol asks of a test.",
     "Die Sonde war %1 h aufgestellt, weniger als die %2 h, die das Verfahren für eine Messung verlangt.",
     "La sonda è stata posizionata per %1 h, meno delle %2 h che la procedura richiede per una misura."},
    {"Vyhodnocená data pokrývají %1 h, méně než %2 h, které postup přijímá (%3 h umístění, z nichž smí být "
     "vynechány nejvýše první %4 h).",
     "The analysed data cover %1 h, less than the %2 h the protocol accepts (%3 h of placement, of which at most "
     "the first %4 h may be left out).",
     "Die ausgewerteten Daten umfassen %1 h, weniger als die %2 h, die das Verfahren annimmt (%3 h Aufstellung, "
     "von denen höchstens die ersten %4 h ausgelassen werden dürfen).",
     "I dati analizzati coprono %1 h, meno delle %2 h che la procedura accetta (%3 h di posizionamento, delle quali "
     "al più le prime %4 h possono essere escluse)."},
    {"Podmínky uzavřené budovy nejsou uvedeny: postup je vyžaduje %1 h před umístěním a po celou dobu měření.",
     "Closed-building conditions are not stated: the protocol asks for them from %1 h before placement and "
     "throughout the test.",
     "Bedingungen des geschlossenen Gebäudes sind nicht angegeben: Das Verfahren verlangt sie ab %1 h vor der "
     "Aufstellung und während der ganzen Messung.",
     "Le condizioni di edificio chiuso non sono indicate: la procedura le richiede da %1 h prima del "
     "posizionamento e per tutta la misura."},
    {"Podmínky uzavřené budovy začaly %1, %2 h po umístění: postup je vyžaduje po celou dobu měření.",
     "Closed-building conditions began %1, %2 h after placement: the protocol asks for them throughout the test.",
     "Die Bedingungen des geschlossenen Gebäudes begannen %1, %2 h nach der Aufstellung: Das Verfahren verlangt "
     "sie während der ganzen Messung.",
     "Le condizioni di edificio chiuso sono iniziate il %1, %2 h dopo il posizionamento: la procedura le richiede "
     "per tutta la misura."},
    {"Podmínky uzavřené budovy začaly %1, jen %2 h před umístěním: postup je u měření kratšího než 4 dny vyžaduje "
     "%3 h předem.",
     "Closed-building conditions began %1, only %2 h before placement: the protocol asks for %3 h before a test "
     "shorter than 4 days.",
     "Die Bedingungen des geschlossenen Gebäudes begannen %1, nur %2 h vor der Aufstellung: Das Verfahren verlangt "
     "bei einer Messung unter 4 Tagen %3 h vorher.",
     "Le condizioni di edificio chiuso sono iniziate il %1, solo %2 h prima del posizionamento: la procedura le "
     "richiede %3 h prima per una misura più breve di 4 giorni."},
    {"Účelem je dlouhodobé měření, ale sonda byla umístěna jen %1 dní; postup u dlouhodobého měření požaduje více "
     "než %2 dní. Výsledek je výsledkem krátkodobého měření.",
     "The purpose is a long-term test, but the probe was placed for only %1 days; the protocol asks more than %2 "
     "days of a long-term test. The result is that of a short-term test.",
     "Zweck ist eine Langzeitmessung, die Sonde war aber nur %1 Tage aufgestellt; das Verfahren verlangt für eine "
     "Langzeitmessung mehr als %2 Tage. Das Ergebnis ist das einer Kurzzeitmessung.",
     "Lo scopo è una misura a lungo termine, ma la sonda è stata posizionata solo per %1 giorni; la procedura "
     "richiede più di %2 giorni per una misura a lungo termine. Il risultato è quello di una misura a breve "
     "termine."},
    {"Účelem je měření po ozdravném opatření, ale zjištěný ozdravný systém není zaznamenán: postup vyžaduje, aby "
     "systém byl v provozu nejméně 24 h před měřením a protokol to uváděl.",
     "The purpose is a test after mitigation, but the mitigation system observed is not recorded: the protocol asks "
     "for the system to operate for at least 24 h before the test and for the report to state it.",
     "Zweck ist eine Messung nach der Sanierung, das vorgefundene Sanierungssystem ist aber nicht erfasst: Das "
     "Verfahren verlangt, dass das System mindestens 24 h vor der Messung läuft und der Bericht es angibt.",
     "Lo scopo è una misura dopo il risanamento, ma il sistema di risanamento osservato non è registrato: la "
     "procedura richiede che il sistema funzioni da almeno 24 h prima della misura e che il rapporto lo indichi."},
    {"Použitý postup je určen pro obydlí a pravidla měření na pracovištích nestanoví (ta dává postup pro velké "
     "budovy a pracoviště, který tento protokol nenásleduje). Výsledek je uveden podle pravidel pro obydlí.",
     "The protocol followed is written for homes and does not set the rules of a workplace test (those are in the "
     "protocol for large buildings and workplaces, which this report does not follow). The result is given under "
     "the rules for homes.",
     "Das angewandte Verfahren gilt für Wohnungen und legt die Regeln einer Messung am Arbeitsplatz nicht fest "
     "(diese stehen im Verfahren für große Gebäude und Arbeitsplätze, dem dieser Bericht nicht folgt). Das Ergebnis "
     "ist nach den Regeln für Wohnungen angegeben.",
     "La procedura seguita è scritta per le abitazioni e non stabilisce le regole di una misura sul luogo di lavoro "
     "(quelle sono nella procedura per grandi edifici e luoghi di lavoro, che questo rapporto non segue). Il "
     "risultato è dato secondo le regole per le abitazioni."},
    {"%1 záznamů bylo přečteno z hodin sondy, které byly shledány chybnými: jejich časy nejsou známy jako "
     "skutečné.",
     "%1 record(s) were read from a probe clock found wrong: their times are not known to be true.",
     "%1 Datensätze wurden von einer als falsch erkannten Sondenuhr gelesen: Ihre Zeiten sind nicht als richtig "
     "bekannt.",
     "%1 registrazioni sono state lette da un orologio della sonda risultato errato: i loro orari non sono noti "
     "come veri."},
    {"Měření jsou na %1 různých adresách: %2.", "The measurements are at %1 different addresses: %2.",
     "Die Messungen liegen an %1 verschiedenen Adressen: %2.", "Le misure sono a %1 indirizzi diversi: %2."},
    {"Zjištěný ozdravný systém", "Mitigation system observed", "Vorgefundenes Sanierungssystem",
     "Sistema di risanamento osservato"},
    {"Hodinová data jsou k dispozici: hodinové průměry jsou v příloze a každý záznam je uložen v archivu a lze jej "
     "exportovat.",
     "Hourly data are available: the hourly means are in the appendix, and every record is kept in the archive and "
     "can be exported.",
     "Stündliche Daten sind verfügbar: Die Stundenmittel stehen im Anhang, und jeder Datensatz ist im Archiv "
     "gespeichert und kann exportiert werden.",
     "I dati orari sono disponibili: le medie orarie sono in appendice e ogni registrazione è conservata "
     "nell'archivio e può essere esportata."},
    {"Příloha: hodinové průměry (%1, hodiny podle času záznamů; – bez záznamu)",
     "Appendix: hourly means (%1, hours of the records' clock; – no record)",
     "Anhang: Stundenmittel (%1, Stunden nach der Uhr der Datensätze; – kein Datensatz)",
     "Appendice: medie orarie (%1, ore secondo l'orologio delle registrazioni; – nessuna registrazione)"},
    {"Kalibrace platná při měření", "Calibration in force during the measurement",
     "Während der Messung gültige Kalibrierung", "Taratura in vigore durante la misura"},
    {"Období průzkumu", "Period of the survey", "Zeitraum der Untersuchung", "Periodo dell'indagine"},
    {"Místnosti nad referenční úrovní: %1.", "Rooms above the reference level: %1.",
     "Räume über dem Referenzwert: %1.", "Locali sopra il livello di riferimento: %1."},
    {"Místnosti, které závěr nechávají otevřený: %1.", "Rooms that leave the conclusion open: %1.",
     "Räume, die das Ergebnis offen lassen: %1.", "Locali che lasciano aperta la conclusione: %1."},
};

// Checks only that the table has exactly as many rows as TextId has ids before Count, so adding or
// removing a row without its id, or the other way round, stops the build. It cannot see two rows
// swapped, or a row put in the wrong place, because a row is found only by its position. Identical
// rows, such as the two holding "Datum"/"Date", are still separate ids and must both stay. Each
// row needs all four columns in the same order; markers such as %1 or %3 should appear in every
// language of a row, because the texts come back with the markers unfilled.
static_assert(std::size(kTexts) == size_t(TextId::Count), "one row of texts a TextId");

}  // namespace

// Returns the text of `id` in the column `language` chooses. The markers (%1, %2 …) are left in
// place for the caller to fill. `id` must be one of the ids before TextId::Count, since it is used
// directly as a row index. A fresh QString is built on every call, so callers may change the
// result freely.
QString ReportText(TextId id, int language)
{
    // Any language number outside 0..3 falls back to column 1, English. For example, 2 picks
    // German. The -1 that ReportLanguageIndex gives for an unknown code, or a stray 7, both give
    // English, so a bad language setting never reads outside a row.
    const int column = language >= 0 && language < 4 ? language : 1;
    // The table holds plain narrow literals with accented letters, dashes and the ellipsis, so
    // they are decoded as UTF-8 here. This assumes the literals were stored as UTF-8 bytes; read
    // in any other encoding, those characters would come out wrong.
    return QString::fromUtf8(kTexts[int(id)][column]);
}

// The unnamed int parameter is a language and is ignored: the method's label reads the same in
// every report language.
QString RadonName(RadonMethod method, int)
{
    // Only AC gets its own label; every other method value, A included, is labelled "Rn A".
    return method == RadonMethod::AC ? QStringLiteral("Rn AC") : QStringLiteral("Rn A");
}

// Returns the unit's symbol as printed in the report. It is the same in every language, so it
// takes no language number.
QString UnitName(ConcentrationUnit unit)
{
    // Only PciPerL gives "pCi/L"; BqPerM3, and any other value, gives Bq/m³ with a real
    // superscript three rather than a plain "3".
    return unit == ConcentrationUnit::PciPerL ? QStringLiteral("pCi/L") : QStringLiteral("Bq/m³");
}

// Maps a language code to the column ReportText reads. The list order must stay that of the
// table's columns: cz 0, en 1, de 2, it 3. The code is lowercased first, so "EN" and "en" both
// give 1. Czech is looked up as "cz", exactly as written in the list. Any other code, including an
// empty one, gives -1.
int ReportLanguageIndex(const QString& code)
{
    // A function-local static, so the list is built once, on the first call. C++ makes that first
    // build happen only once even when two threads arrive together.
    static const QStringList codes{QStringLiteral("cz"), QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("it")};
    // The int cast keeps the declared return type whatever integer type indexOf returns. A miss
    // stays -1, which callers can pass straight to ReportText to get English.
    return int(codes.indexOf(code.toLower()));
}

}  // namespace kestrel::archive
