/*
 * Holds the download's own messages in four languages and hands out the one asked for as a
 * QString. Each row of the table is one DownloadText value and each column one language, so the
 * rows must stay in the enum's order: the enum's value indexes the table directly.
 */
#include "acquisition/download_texts.h"

#include <array>

namespace kestrel {

namespace {

using Texts = std::array<const char*, 4>;  // cz, en, de, it

// In DownloadText order.
const Texts kTexts[] = {
    {"Stažená data nebyla zapsána do archivu: %1",
     "The downloaded data were not written to the archive: %1",
     "Die heruntergeladenen Daten wurden nicht ins Archiv geschrieben: %1",
     "I dati scaricati non sono stati scritti nell'archivio: %1"},
    {"Pracovní kopii %1 nelze přidat do archivu: %2\nKopie zůstala zachována a ze sondy nebylo nic načteno.",
     "The working copy %1 could not be added to the archive: %2\nIt was kept, and nothing was read from the probe.",
     "Die Arbeitskopie %1 konnte nicht ins Archiv aufgenommen werden: %2\n"
     "Sie wurde behalten, und von der Sonde wurde nichts gelesen.",
     "La copia di lavoro %1 non è stata aggiunta all'archivio: %2\n"
     "È stata conservata e dalla sonda non è stato letto nulla."},
    {"Sonda %1 byla během stahování nahrazena sondou %2.\nPoložky načtené od poslední kontroly sondy nebyly uloženy.",
     "Probe %1 was replaced by probe %2 during the download.\nThe items read since the probe was last checked were not kept.",
     "Sonde %1 wurde während des Herunterladens durch Sonde %2 ersetzt.\n"
     "Die seit der letzten Prüfung der Sonde gelesenen Einträge wurden nicht behalten.",
     "La sonda %1 è stata sostituita dalla sonda %2 durante lo scaricamento.\n"
     "Gli elementi letti dall'ultimo controllo della sonda non sono stati conservati."},
    {"Sonda %1 byla nahrazena sondou %2.\nNic nebylo smazáno.",
     "Probe %1 was replaced by probe %2.\nNothing was deleted.",
     "Sonde %1 wurde durch Sonde %2 ersetzt.\nEs wurde nichts gelöscht.",
     "La sonda %1 è stata sostituita dalla sonda %2.\nNon è stato eliminato nulla."},
};

}  // namespace

QString DownloadMessage(DownloadText text, int language)
{
    // Any language outside 0 to 3 falls back to column 1, English: a language index of -1 or 7
    // gives the English text.
    const int column = language >= 0 && language < 4 ? language : 1;
    // The texts are UTF-8 source literals, so fromUtf8 keeps their accented letters. The %1 and %2
    // placeholders are left for the caller to fill.
    return QString::fromUtf8(kTexts[int(text)][column]);
}

}  // namespace kestrel
