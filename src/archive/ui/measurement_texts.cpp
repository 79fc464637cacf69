#include "archive/ui/measurement_texts.h"

#include <array>

namespace kestrel {

namespace {

using Texts = std::array<const char*, 4>;  // cz, en, de, it

// In MeasurementText order.
const Texts kWords[] = {
    {"Měření", "Measurements", "Messungen", "Misure"},
    {"Nové měření…", "New measurement…", "Neue Messung…", "Nuova misura…"},
    {"Upravit…", "Edit…", "Bearbeiten…", "Modifica…"},
    {"Smazat…", "Delete…", "Löschen…", "Elimina…"},
    {"Protokol…", "Report…", "Bericht…", "Rapporto…"},
    {"Kalibrace…", "Calibration…", "Kalibrierung…", "Taratura…"},
    {"Začátek", "Start", "Beginn", "Inizio"},
    {"Konec", "End", "Ende", "Fine"},
    {"Vynechat hodin po umístění", "Hours left out after placement", "Ausgelassene Stunden nach dem Aufstellen",
     "Ore escluse dopo il posizionamento"},
    {"uvedeno", "stated", "angegeben", "indicato"},
    {"OK", "OK", "OK", "OK"},
    {"Zrušit", "Cancel", "Abbrechen", "Annulla"},
    {"Smazat měření %1 (%2)? Záznamy v archivu zůstanou.", "Delete measurement %1 (%2)? The archived records stay.",
     "Messung %1 (%2) löschen? Die archivierten Datensätze bleiben.",
     "Eliminare la misura %1 (%2)? Le registrazioni archiviate restano."},
    {"Vyberte měření.", "Choose a measurement.", "Wählen Sie eine Messung.", "Scegliere una misura."},
    {"Kalibrace sondy %1", "Calibration of probe %1", "Kalibrierung der Sonde %1", "Taratura della sonda %1"},
    {"Sonda", "Probe", "Sonde", "Sonda"},
};

static_assert(std::size(kWords) == size_t(MeasurementText::Count), "one row of words a MeasurementText");

}  // namespace

QString MeasurementWords(MeasurementText id, int language)
{
    const int column = language >= 0 && language < 4 ? language : 1;
    return QString::fromUtf8(kWords[int(id)][column]);
}

}  // namespace kestrel
