#include "export/export_file.h"

#include "shell/code_page.h"
#include "export/export_texts.h"
#include "shell/application_state.h"
#include "shell/frontend.h"
#include "shell/text_helpers.h"
#include "store/database_path.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace kestrel {
namespace {

const QString kApplicationTitle = QStringLiteral("kestrelGAUGE");

// Empty on success, otherwise the system's reason.
QString WriteBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(true);  // a writable file in a read-only folder
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    return file.commit() ? QString() : file.errorString();
}

}  // namespace

QString ProposedExportPath(const QString& directory, const QString& prefix,
                           const ApplicationState& state)
{
    const QString serial = SerialForFileName(QString::fromLatin1(NulsToSpaces(TrimTrailingNuls(state.ProbeSerial))));
    return directory + u'/' + prefix + serial + QStringLiteral(".tab");
}

ExportOutcome WriteExportFile(int16_t languageIndex, Frontend& frontend, const QString& path,
                              const QString& text, bool force)
{
    ExportOutcome outcome;
    if (path.isEmpty())
        return outcome;
    outcome.path = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(path).isFile() && !force
        && !frontend.askYesNo(OverwriteQuestionText(languageIndex), OverwriteQuestionTitle(languageIndex))) {
        outcome.status = ExportStatus::Declined;
        return outcome;
    }
    const QString reason = WriteBytes(path, EncodeCodePage(text, CodePageOfLanguage(languageIndex)));
    if (!reason.isEmpty()) {
        outcome.status = ExportStatus::Failed;
        outcome.message = ExportFailedText(languageIndex, outcome.path, reason);
        frontend.showMessage(outcome.message, MessageIcon::Critical, kApplicationTitle);
        return outcome;
    }
    outcome.status = ExportStatus::Written;
    outcome.message = ExportDoneText(languageIndex, outcome.path);
    frontend.showMessage(outcome.message, MessageIcon::Information, kApplicationTitle);
    return outcome;
}

}  // namespace kestrel
