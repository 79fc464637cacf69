#include "export/export_texts.h"

namespace kestrel {
namespace {

// Czech, English, German, Italian; anything else reads English.
QString Pick(int16_t languageIndex, const char* czech, const char* english, const char* german,
             const char* italian)
{
    switch (languageIndex) {
    case 0: return QString::fromUtf8(czech);
    case 2: return QString::fromUtf8(german);
    case 3: return QString::fromUtf8(italian);
    default: return QString::fromUtf8(english);
    }
}

}  // namespace

QString ExportFileFilter()
{
    return QStringLiteral("TABdata (*.tab)|*.tab|All (*.*)|*.*");
}

QString RecordSaveDialogTitle(int16_t languageIndex)
{
    return Pick(languageIndex, "Uložení záznamů", "Save records", "Datensätze speichern",
                "Salvare i record");
}

QString SpectrumSaveDialogTitle(int16_t languageIndex)
{
    if (languageIndex == 0)
        return QStringLiteral("Uložení spekter");
    return languageIndex == 1 ? QStringLiteral("Save spectra") : QString();
}

QString OverwriteQuestionText(int16_t languageIndex)
{
    return Pick(languageIndex, "Soubor s tímto jménem již existuje. Chcete jej přepsat ?",
                "File already exists. do you want to overwrite it ?",
                "Eine Datei mit diesem Namen ist bereits vorhanden. Willst du es überschreiben ?",
                "Esiste giŕ un file con questo nome. Vuoi sovrascriverlo ?");
}

QString OverwriteQuestionTitle(int16_t languageIndex)
{
    return Pick(languageIndex, "Pozor ...", "Caution ...", "Vorsicht ...", "Attenzione ...");
}

QString ExportDoneText(int16_t languageIndex, const QString& fullPath)
{
    return Pick(languageIndex, "Export záznamů proveden !", "Export of records done !",
                "Export von Aufzeichnungen erledigt !", "Esportazione dei record eseguita !")
        + QStringLiteral("\r\n")
        + Pick(languageIndex, "Do souboru : ", "To file : ", "In der Datei : ", "In un file : ")
        + fullPath;
}

QString ExportFailedText(int16_t languageIndex, const QString& fullPath, const QString& reason)
{
    return Pick(languageIndex, "Export se nezdařil, soubor nelze vytvořit ani zapsat !",
                "Export failed, the file could not be created or written !",
                "Export fehlgeschlagen, die Datei konnte nicht erstellt oder geschrieben werden !",
                "Esportazione non riuscita, impossibile creare o scrivere il file !")
        + QStringLiteral("\r\n")
        + Pick(languageIndex, "Soubor : ", "File : ", "Datei : ", "File : ") + fullPath
        + QStringLiteral("\r\n") + reason;
}

}  // namespace kestrel
