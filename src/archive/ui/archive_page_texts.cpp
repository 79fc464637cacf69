/*
 * Gives the archive tab's texts in four languages: one row per ArchivePageText value, each row
 * holding the Czech, English, German and Italian form in that column order. ArchivePageWords picks
 * the row by the enum's integer value and the column by the language index. The static_assert ties
 * the number of rows to ArchivePageText::Count, so adding a value on one side only stops the
 * build. Nothing checks that the rows follow the enum's order, so a row must be added at the same
 * place as its enum value. The %1 to %6 marks are placeholders in QString::arg form, left for the
 * caller to fill.
 */
#include "archive/ui/archive_page_texts.h"

#include <array>

namespace kestrel {

namespace {

using Texts = std::array<const char*, 4>;  // cz, en, de, it

// In ArchivePageText order.
const Texts kWords[] = {
    {"&Archiv", "&Archive", "Ar&chiv", "&Archivio"},
    {"Od:", "From:", "Von:", "Da:"},
    {"Do:", "To:", "Bis:", "A:"},
    {"Metoda:", "Method:", "Methode:", "Metodo:"},
    {"Referenční úroveň (Bq/m³):", "Reference level (Bq/m³):", "Referenzwert (Bq/m³):", "Livello di riferimento (Bq/m³):"},
    {"Jednotka:", "Unit:", "Einheit:", "Unità:"},
    {"Export CSV…", "Export CSV…", "CSV-Export…", "Esporta CSV…"},
    {"Smazat…", "Delete…", "Löschen…", "Elimina…"},
    {"Import…", "Import…", "Import…", "Importa…"},
    {"Archiv je zatím prázdný: každé stažení do něj přidá záznamy sondy.",
     "The archive is empty so far: every download adds the probe's records to it.",
     "Das Archiv ist noch leer: Jeder Download fügt ihm die Datensätze der Sonde hinzu.",
     "L'archivio è ancora vuoto: ogni scaricamento vi aggiunge le registrazioni della sonda."},
    {"Uloženo do %1", "Saved to %1", "Gespeichert in %1", "Salvato in %1"},
    {"Smazat z archivu sondy %1 v období %2 – %3:\n%4 záznamů, %5 spekter a %6 živých hodnot?\n"
     "Smazání nelze vrátit.",
     "Delete from the archive, for probe %1 from %2 to %3:\n%4 records, %5 spectra and %6 live readings?\n"
     "This cannot be undone.",
     "Aus dem Archiv löschen, für Sonde %1 von %2 bis %3:\n%4 Datensätze, %5 Spektren und %6 Live-Werte?\n"
     "Das lässt sich nicht rückgängig machen.",
     "Eliminare dall'archivio, per la sonda %1 dal %2 al %3:\n%4 registrazioni, %5 spettri e %6 letture dal "
     "vivo?\nL'operazione non si può annullare."},
    {"Smazáno položek: %1", "Deleted: %1 items", "Gelöscht: %1 Einträge", "Eliminati: %1 elementi"},
    {"Vyberte sondu.", "Choose a probe.", "Wählen Sie eine Sonde.", "Scegliere una sonda."},
    {"Importováno: %1 nových záznamů a %2 nových spekter", "Imported: %1 new records and %2 new spectra",
     "Importiert: %1 neue Datensätze und %2 neue Spektren", "Importati: %1 nuove registrazioni e %2 nuovi spettri"},
    {"První záznam", "First record", "Erster Datensatz", "Prima registrazione"},
    {"Poslední záznam", "Last record", "Letzter Datensatz", "Ultima registrazione"},
    {"Spektra", "Spectra", "Spektren", "Spettri"},
    {"V období nejsou záznamy metody %1.", "The period holds no records of method %1.",
     "Im Zeitraum gibt es keine Datensätze der Methode %1.", "Nel periodo non ci sono registrazioni del metodo %1."},
    {"%1 není pracovní kopie sondy: vyberte soubor SN_….MDB ze složky DATABASE nebo export CSV či JSON Lines.",
     "%1 is not a working copy of a probe: choose a file SN_….MDB from the DATABASE folder, or a CSV or JSON Lines "
     "export.",
     "%1 ist keine Arbeitskopie einer Sonde: Wählen Sie eine Datei SN_….MDB aus dem Ordner DATABASE oder einen CSV- "
     "oder JSON-Lines-Export.",
     "%1 non è una copia di lavoro di una sonda: scegliere un file SN_….MDB dalla cartella DATABASE oppure "
     "un'esportazione CSV o JSON Lines."},
    {"%1 nelze přečíst: ověřte, že soubor stále existuje a že jej smíte číst.",
     "%1 cannot be read: check that the file still exists and that you may read it.",
     "%1 lässt sich nicht lesen: Prüfen Sie, ob die Datei noch existiert und ob Sie sie lesen dürfen.",
     "Impossibile leggere %1: verificare che il file esista ancora e di avere il permesso di leggerlo."},
    {"Archiv nemohl položky uložit: ověřte volné místo a právo zápisu do datové složky %1 a importujte znovu.",
     "The archive could not store the items: check the free space and your right to write in the data folder %1, "
     "then import again.",
     "Das Archiv konnte die Einträge nicht speichern: Prüfen Sie den freien Speicher und Ihr Schreibrecht im "
     "Datenordner %1 und importieren Sie erneut.",
     "L'archivio non ha potuto salvare gli elementi: verificare lo spazio libero e il permesso di scrittura nella "
     "cartella dati %1, poi importare di nuovo."},
    {"Název %1 neuvádí výrobní číslo sondy: vyberte nejprve sondu v seznamu a importujte soubor znovu.",
     "The name %1 does not give the probe's serial number: choose the probe in the list first, then import the file "
     "again.",
     "Der Name %1 nennt keine Seriennummer: Wählen Sie zuerst die Sonde in der Liste und importieren Sie die Datei "
     "erneut.",
     "Il nome %1 non indica il numero di serie: scegliere prima la sonda nell'elenco, poi importare di nuovo il file."},
    {"Importováno pro sondu %1: %2 nových, %3 známých, %4 odlišných, %5 odmítnutých",
     "Imported for probe %1: %2 new, %3 known, %4 differing, %5 refused",
     "Importiert für Sonde %1: %2 neu, %3 bekannt, %4 abweichend, %5 abgelehnt",
     "Importati per la sonda %1: %2 nuovi, %3 noti, %4 diversi, %5 rifiutati"},
    {"Položky tohoto období používají měření: %1.\nJejich protokoly by již nešlo znovu vytvořit. Přesto je smazat?",
     "Measurements use items of this range: %1.\nTheir reports could not be made again. Delete those items all the "
     "same?",
     "Messungen verwenden Einträge dieses Zeitraums: %1.\nIhre Berichte ließen sich nicht mehr erstellen. Die Einträge "
     "trotzdem löschen?",
     "Alcune misure usano elementi di questo periodo: %1.\nI loro rapporti non si potrebbero più rifare. Eliminare "
     "comunque quegli elementi?"},
};

// Counts only: a table with the right number of rows in the wrong order still compiles and shows
// the wrong sentence for each shifted value.
static_assert(std::size(kWords) == size_t(ArchivePageText::Count), "one row of words an ArchivePageText");

}  // namespace

// Looks up a single cell and returns it as a QString; no placeholder is filled here.
QString ArchivePageWords(ArchivePageText id, int language)
{
    // A language outside 0 to 3 falls back to column 1, the English one; for example, -1 or 7 with
    // ArchivePageText::Tab gives "&Archive".
    const int column = language >= 0 && language < 4 ? language : 1;
    // The rows hold non-ASCII characters such as ě, ü, ³ and …, so the bytes are read as UTF-8
    // rather than Latin-1.
    return QString::fromUtf8(kWords[int(id)][column]);
}

}  // namespace kestrel
