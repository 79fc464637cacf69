#pragma once
// ExportSpectra: every line of the spectrum list, last to first, with its
// time, measuring time and 96 channel counts, as a tab-separated SPC file.

#include "export/export_file.h"

#include <QString>
#include <QStringList>

namespace kestrel {

struct ApplicationState;
class DataDirectory;
class Frontend;
class SpectrumListModel;

// "SPC_" + serial + ".tab" in EXPORT_SPC.
QString ProposedSpectrumExportPath(const ApplicationState& state, const DataDirectory& dataDirectory);

// The header line, then one line per list line from the last to the first,
// each starting with its 0-based list position; every line ends with CR LF.
// Line p's counts come from spectrumTexts[p].
QString SpectrumExportText(const QStringList& itemTexts, const QStringList& spectrumTexts);

// Writes the list and state.SpectrumTexts to path (empty: the dialog was
// cancelled), asking before an existing file is replaced unless force is set.
ExportOutcome ExportSpectra(const ApplicationState& state, Frontend& frontend,
                            const SpectrumListModel& list, const QString& path, bool force = false);

}  // namespace kestrel
