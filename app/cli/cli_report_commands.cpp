// plot history|spectra and report: pictures and the measurement report drawn
// from the lasting archive.
#include "archive/archive.h"
#include "archive/archive_time.h"
#include "archive/picture/archive_pictures.h"
#include "cli_context.h"
#include "shell/data_directory.h"

#include <QFileInfo>

namespace kestrel::cli {

namespace {

using archive::Archive;
using picture::ChartRequest;

// --serial, --from, --to, --method and --unit; false after saying what is wrong.
bool ReadChartRequest(const CliContext& ctx, const QCommandLineParser& args, ChartRequest* request,
                      std::optional<archive::RadonMethod>* askedMethod)
{
    request->serial = args.value(QStringLiteral("serial"));
    if (request->serial.isEmpty()) {
        Fail(QStringLiteral("--serial S names the probe (archive probes lists them)"));
        return false;
    }
    if (!ReadRange(args, &request->range))
        return false;
    const QString method = args.value(QStringLiteral("method")).toUpper();
    if (!method.isEmpty() && method != QLatin1String("A") && method != QLatin1String("AC")) {
        Fail(QStringLiteral("--method takes A or AC"));
        return false;
    }
    if (!method.isEmpty())
        *askedMethod = method == QLatin1String("AC") ? archive::RadonMethod::AC : archive::RadonMethod::A;
    const QString unit = args.value(QStringLiteral("unit")).toLower();
    if (!unit.isEmpty() && unit != QLatin1String("bq") && unit != QLatin1String("pci")) {
        Fail(QStringLiteral("--unit takes bq or pci"));
        return false;
    }
    request->unit = unit == QLatin1String("pci") ? archive::ConcentrationUnit::PciPerL : archive::ConcentrationUnit::BqPerM3;
    request->language = ctx.state.LanguageIndex;
    return true;
}

// eu, us, who or a number in the report's unit; nullopt for anything else.
std::optional<double> ReferenceBq(const QString& text, archive::ConcentrationUnit unit)
{
    if (text.isEmpty() || text == QLatin1String("eu"))
        return archive::kReferenceEuropean;
    if (text == QLatin1String("us"))
        return archive::kReferenceUsAction;
    if (text == QLatin1String("who"))
        return archive::kReferenceWho;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !(value > 0))
        return std::nullopt;
    return archive::FromUnit(value, unit);
}

// A method the range does not hold is a wrong request (exit 2), not a
// chart of nothing or of zeros.
std::optional<int> ResolveRequestMethod(Archive& archive, std::optional<archive::RadonMethod> asked,
                                        ChartRequest* request)
{
    archive::TimeRange range = request->range;
    QString error;
    if (!picture::ResolveRange(archive, request->serial, &range, nullptr, &error))
        return Fail(error);
    if (picture::ResolveMethod(archive, request->serial, range, asked, &request->method, &error))
        return std::nullopt;
    if (!archive.ErrorText().isEmpty())
        return Fail(archive.ErrorText());
    Fail(error);
    return kUsage;
}

QString OutPath(const QCommandLineParser& args)
{
    const QString out = args.value(QStringLiteral("out"));
    if (out.isEmpty())
        Fail(QStringLiteral("--out FILE names the file to write"));
    return out;
}

}  // namespace

int RunPlot(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional)
{
    const QString what = positional.value(1);
    if (what != QLatin1String("history") && what != QLatin1String("spectra")) {
        Fail(QStringLiteral("usage: plot history|spectra --serial S [--from T] [--to T] --out FILE.png|svg|pdf"));
        return kUsage;
    }
    ChartRequest request;
    std::optional<archive::RadonMethod> asked;
    const QString out = OutPath(args);
    if (out.isEmpty() || !ReadChartRequest(ctx, args, &request, &asked))
        return kUsage;
    if (picture::FormatOfPath(out) == picture::PictureFormat::Unknown)
        return Fail(QStringLiteral("%1: unknown picture type; the file name must end in .png, .svg or .pdf").arg(out));
    Archive archive;
    if (!OpenArchive(ctx, archive, false))
        return kFailed;
    QString error;
    if (const std::optional<int> wrong = ResolveRequestMethod(archive, asked, &request))
        return *wrong;
    picture::Drawing drawing;
    const bool drawn = what == QLatin1String("history") ? picture::ArchiveHistoryChart(archive, request, &drawing, &error)
                                                         : picture::ArchiveSpectrumChart(archive, request, &drawing, &error);
    if (!drawn || !picture::SaveDrawing(drawing, out, &error, 2))
        return Fail(error);
    return kOk;
}

int RunReport(CliContext& ctx, const QCommandLineParser& args)
{
    ChartRequest request;
    std::optional<archive::RadonMethod> asked;
    const QString out = OutPath(args);
    if (out.isEmpty() || !ReadChartRequest(ctx, args, &request, &asked))
        return kUsage;
    picture::ReportRequest report;
    const std::optional<double> reference = ReferenceBq(args.value(QStringLiteral("reference")).toLower(), request.unit);
    if (!reference) {
        Fail(QStringLiteral("--reference takes eu (300 Bq/m³), us (148 Bq/m³), who (100 Bq/m³) or a value in the report's unit"));
        return kUsage;
    }
    report.referenceBqPerM3 = *reference;
    Archive archive;
    if (!OpenArchive(ctx, archive, false))
        return kFailed;
    if (const std::optional<int> wrong = ResolveRequestMethod(archive, asked, &request))
        return *wrong;
    QString error;
    if (!picture::ArchiveReport(archive, request, report, out, &error))
        return Fail(error);
    return kOk;
}

}  // namespace kestrel::cli
