// plot history|spectra and report: pictures and the measurement report drawn
// from the lasting archive.
#include "archive/archive.h"
#include "archive/archive_time.h"
#include "archive/measurements.h"
#include "archive/report_rules.h"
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
                      std::optional<archive::RadonMethod>* askedMethod, bool needSerial = true)
{
    // The serial is read even when it is not required; for a measurement, TakeMeasurement
    // overwrites it later.
    request->serial = args.value(QStringLiteral("serial"));
    if (needSerial && request->serial.isEmpty()) {
        Fail(QStringLiteral("--serial S names the probe (archive probes lists them)"));
        return false;
    }
    // ReadRange fills request->range from --from and --to, and a false from it ends the request.
    if (!ReadRange(args, &request->range))
        return false;
    // The method is upper-cased, so ac is accepted; when it is empty, askedMethod stays unset and
    // the choice is left to ResolveMethod.
    const QString method = args.value(QStringLiteral("method")).toUpper();
    if (!method.isEmpty() && method != QLatin1String("A") && method != QLatin1String("AC")) {
        Fail(QStringLiteral("--method takes A or AC"));
        return false;
    }
    if (!method.isEmpty())
        *askedMethod = method == QLatin1String("AC") ? archive::RadonMethod::AC : archive::RadonMethod::A;
    // The unit is lower-cased, and an empty one means Bq/m³.
    const QString unit = args.value(QStringLiteral("unit")).toLower();
    if (!unit.isEmpty() && unit != QLatin1String("bq") && unit != QLatin1String("pci")) {
        Fail(QStringLiteral("--unit takes bq or pci"));
        return false;
    }
    request->unit = unit == QLatin1String("pci") ? archive::ConcentrationUnit::PciPerL : archive::ConcentrationUnit::BqPerM3;
    // The chart's language follows the one ChooseLanguage put into the state.
    request->language = ctx.state.LanguageIndex;
    return true;
}

// eu, us, who or a number in the report's unit; nullopt for anything else.
std::optional<double> ReferenceBq(const QString& text, archive::ConcentrationUnit unit)
{
    // No --reference gives the European level, so eu is the default.
    if (text.isEmpty() || text == QLatin1String("eu"))
        return archive::kReferenceEuropean;
    if (text == QLatin1String("us"))
        return archive::kReferenceUsAction;
    if (text == QLatin1String("who"))
        return archive::kReferenceWho;
    bool ok = false;
    const double value = text.toDouble(&ok);
    // The test !(value > 0) also rejects NaN, which a value <= 0 test would let through; zero,
    // negatives and text that is not a number all give nullopt.
    if (!ok || !(value > 0))
        return std::nullopt;
    // A number is given in the report's unit; FromUnit turns it into the Bq/m³ value that callers
    // store.
    return archive::FromUnit(value, unit);
}

// A method the range does not hold is a wrong request (exit 2), not a
// chart of nothing or of zeros.
std::optional<int> ResolveRequestMethod(Archive& archive, std::optional<archive::RadonMethod> asked,
                                        ChartRequest* request)
{
    // The range is resolved on a copy, so request->range keeps its ends as given; only the method
    // is written back.
    archive::TimeRange range = request->range;
    QString error;
    if (!picture::ResolveRange(archive, request->serial, &range, nullptr, &error))
        return Fail(error);
    // Success returns nullopt, which RunReport takes as go on, with request->method set.
    if (picture::ResolveMethod(archive, request->serial, range, asked, &request->method, &error))
        return std::nullopt;
    // A failure text from the archive means the lookup itself failed, and the result is Fail's
    // status; otherwise the range simply lacks the method and the result is kUsage.
    if (!archive.LastFailure().Text().isEmpty())
        return Fail(archive.LastFailure().Text());
    Fail(error);
    return kUsage;
}

QString OutPath(const QCommandLineParser& args)
{
    // A missing --out is reported here; callers only turn the empty result into kUsage.
    const QString out = args.value(QStringLiteral("out"));
    if (out.isEmpty())
        Fail(QStringLiteral("--out FILE names the file to write"));
    return out;
}

// A picture of nothing is a wrong request (exit 2), as a report of nothing is.
std::optional<int> RefuseEmptyRange(Archive& archive, const ChartRequest& request, bool spectra)
{
    // As in ResolveRequestMethod, the range is resolved on a copy before counting.
    archive::TimeRange range = request.range;
    QString error;
    if (!picture::ResolveRange(archive, request.serial, &range, nullptr, &error))
        return Fail(error);
    qint64 records = 0, spectrumCount = 0, readings = 0;
    // Counting happens only when both ends are valid after resolving; otherwise the counts stay 0
    // and the range is refused as empty.
    const bool timed = range.from.isValid() && range.to.isValid();
    if (timed && !archive.CountRange(request.serial, range, &records, &spectrumCount, &readings))
        return Fail(archive.LastFailure().Text());
    // A spectrum chart needs spectra and a history chart needs records; readings are counted but
    // not checked.
    if ((spectra ? spectrumCount : records) > 0)
        return std::nullopt;
    // An end that is not valid is printed as an empty string beside the dash.
    Fail(QStringLiteral("%1 %2 – %3: no %4 in the period")
             .arg(request.serial, range.from.isValid() ? archive::IsoWithOffset(range.from) : QString(),
                  range.to.isValid() ? archive::IsoWithOffset(range.to) : QString(),
                  spectra ? QStringLiteral("spectrum") : QStringLiteral("record")));
    return kUsage;
}

}  // namespace

// plot history --measurement ID: the measurement's probe and period, its
// discarded start shaded.
bool TakeMeasurement(Archive& archive, const QCommandLineParser& args, ChartRequest* request, QDateTime* shadeUntil)
{
    archive::MeasurementBook book(archive);
    // ok is false when the ID is not a number, an empty --measurement included; the usage message
    // is then printed instead of the book's failure.
    bool ok = false;
    const std::optional<archive::Measurement> m =
        book.Find(args.value(QStringLiteral("measurement")).toLongLong(&ok));
    if (!ok || !m) {
        Fail(ok ? book.LastFailure().Text() : QStringLiteral("--measurement takes a measurement's ID (measurement list)"));
        return false;
    }
    request->serial = m->serial;
    request->range = {m->from, m->to};
    // --discard-hours overrides the measurement's own value here; shading starts at the
    // measurement's start, so 4 hours gives from + 14400 s, and 0 or less shades nothing.
    const int hours = args.isSet(QStringLiteral("discard-hours")) ? args.value(QStringLiteral("discard-hours")).toInt()
                                                                  : m->discardHours;
    if (hours > 0)
        *shadeUntil = m->from.addSecs(qint64(hours) * 3600);
    return true;
}

int RunPlot(CliContext& ctx, const QCommandLineParser& args, const QStringList& positional)
{
    // positional[0] is plot; value(1) gives an empty string when nothing follows, which fails the
    // check.
    const QString what = positional.value(1);
    if (what != QLatin1String("history") && what != QLatin1String("spectra")) {
        Fail(QStringLiteral("usage: plot history|spectra --serial S [--from T] [--to T] --out FILE.png|svg|pdf"));
        return kUsage;
    }
    ChartRequest request;
    std::optional<archive::RadonMethod> asked;
    const bool ofMeasurement = args.isSet(QStringLiteral("measurement"));
    // OutPath runs first and the || stops at an empty path, so only the --out message is printed
    // when several options are wrong.
    const QString out = OutPath(args);
    // A measurement supplies its own serial, so --serial is required only without --measurement.
    if (out.isEmpty() || !ReadChartRequest(ctx, args, &request, &asked, !ofMeasurement))
        return kUsage;
    // The picture type comes from the file's extension and is checked before the archive is
    // opened.
    if (picture::FormatOfPath(out) == picture::PictureFormat::Unknown)
        return Fail(QStringLiteral("%1: unknown picture type; the file name must end in .png, .svg or .pdf").arg(out));
    picture::ChartMarks marks;
    // The reference is read in the chart's unit, which ReadChartRequest set from --unit.
    marks.referenceBqPerM3 = ReferenceBq(args.value(QStringLiteral("reference")).toLower(), request.unit);
    if (!marks.referenceBqPerM3) {
        Fail(QStringLiteral("--reference takes eu (300 Bq/m³), us (148 Bq/m³), who (100 Bq/m³) or a value in the chart's unit"));
        return kUsage;
    }
    Archive archive;
    if (!OpenArchive(ctx, archive, false))
        return kFailed;
    // TakeMeasurement runs after ReadChartRequest, so the measurement's serial and period replace
    // any --serial, --from or --to that was given.
    if (ofMeasurement && !TakeMeasurement(archive, args, &request, &marks.shadeUntil))
        return kUsage;
    // A value that is set is the exit status, so an empty range stops before any drawing.
    if (const std::optional<int> empty = RefuseEmptyRange(archive, request, what == QLatin1String("spectra")))
        return *empty;
    QString error;
    picture::Drawing drawing;
    bool wrongMethod = false;
    // The history chart finds the method its records carry as it reads them.
    const bool drawn = what == QLatin1String("history")
                           ? picture::ArchiveHistoryChart(archive, request, asked, marks, &drawing, &error, &wrongMethod)
                           : picture::ArchiveSpectrumChart(archive, request, &drawing, &error);
    // Only the history chart can set wrongMethod; that is a wrong request, so the comma operator
    // prints the error and then returns kUsage.
    if (wrongMethod)
        return Fail(error), kUsage;
    // A failed drawing and a failed save both end with Fail's status and the error that the
    // failing step wrote.
    if (!drawn || !picture::SaveDrawing(drawing, out, &error, 2))
        return Fail(error);
    return kOk;
}

namespace {

// --discard-hours: 0..48, or `fallback` when not given; nullopt after saying what is wrong.
std::optional<int> DiscardHours(const QCommandLineParser& args, int fallback)
{
    // Without the option, the caller's fallback is returned unchecked: RunReport passes -1 for
    // measurements and 0 for a range.
    if (!args.isSet(QStringLiteral("discard-hours")))
        return fallback;
    bool ok = false;
    const int hours = args.value(QStringLiteral("discard-hours")).toInt(&ok);
    // ok is false for text that is not a whole number; values outside 0 to kMaximumDiscardHours
    // are refused too.
    if (ok && hours >= 0 && hours <= archive::kMaximumDiscardHours)
        return hours;
    Fail(QStringLiteral("--discard-hours takes whole hours, 0 to %1").arg(archive::kMaximumDiscardHours));
    return std::nullopt;
}

int OutcomeStatus(picture::ReportOutcome outcome, const QString& error)
{
    // Every outcome but Written prints the error; NoRecords is a wrong request (kUsage) and any
    // other outcome is a failure (kFailed).
    if (outcome == picture::ReportOutcome::Written)
        return kOk;
    Fail(error);
    return outcome == picture::ReportOutcome::NoRecords ? kUsage : kFailed;
}

// A survey is of one building: measurements at different addresses are a
// wrong request unless the user says so. Empty when they may go together.
QString SeveralSitesProblem(const QCommandLineParser& args, const QVector<archive::Measurement>& measurements)
{
    // The check is skipped with --allow-several-sites, or when DistinctSites finds fewer than two
    // sites.
    if (args.isSet(QStringLiteral("allow-several-sites")) || archive::DistinctSites(measurements).size() < 2)
        return {};
    QStringList named;
    // Each measurement is named by its ID and its whitespace-simplified site, or by "no address"
    // when that is blank.
    for (const archive::Measurement& m : measurements)
        named.append(QStringLiteral("%1 (%2)").arg(m.id).arg(m.site.simplified().isEmpty() ? QStringLiteral("no address")
                                                                                             : m.site.simplified()));
    return QStringLiteral("the measurements are at different addresses: %1; a survey is of one building "
                          "(--allow-several-sites makes it all the same)")
        .arg(named.join(QStringLiteral(", ")));
}

// --measurement ID ...: the measurements, each checked to carry the method asked for.
int ReportOfMeasurements(Archive& archive, const QCommandLineParser& args, std::optional<archive::RadonMethod> asked,
                         picture::ReportRequest report, const QString& out)
{
    archive::MeasurementBook book(archive);
    QVector<archive::Measurement> measurements;
    // Every --measurement is handled in the order given, and the first bad one ends the report.
    for (const QString& text : args.values(QStringLiteral("measurement"))) {
        bool ok = false;
        const qint64 id = text.toLongLong(&ok);
        if (!ok) {
            Fail(QStringLiteral("--measurement takes a measurement's ID (measurement list)"));
            return kUsage;
        }
        bool missing = false;
        // missing tells an ID the book lacks (kUsage) apart from a failure to read the book
        // (kFailed).
        const std::optional<archive::Measurement> m = book.Find(id, &missing);
        if (!m) {
            Fail(book.LastFailure().Text());
            return missing ? kUsage : kFailed;
        }
        QString error;
        // The method is checked only when --method was given, against each measurement's own probe
        // and period; each call writes report.method, so the result for the last measurement is
        // the one kept.
        if (asked && !picture::ResolveMethod(archive, m->serial, archive::TimeRange{m->from, m->to}, asked, &report.method, &error)) {
            Fail(error);
            // An empty failure text from the archive means the measurement lacks the method, which
            // is a wrong request; otherwise the archive failed.
            return archive.LastFailure().Text().isEmpty() ? kUsage : kFailed;
        }
        measurements.append(*m);
    }
    // Sites are compared only after every measurement has been found.
    if (const QString problem = SeveralSitesProblem(args, measurements); !problem.isEmpty()) {
        Fail(problem);
        return kUsage;
    }
    QString error;
    // asked.has_value() tells the report whether --method chose the method.
    return OutcomeStatus(picture::ArchiveMeasurementReport(archive, measurements, report, asked.has_value(), out, &error),
                         error);
}

}  // namespace

int RunReport(CliContext& ctx, const QCommandLineParser& args)
{
    const bool ofMeasurements = args.isSet(QStringLiteral("measurement"));
    // This is checked first, before --out, so this message wins over a missing output file.
    if (ofMeasurements && (args.isSet(QStringLiteral("serial")) || args.isSet(QStringLiteral("from")) || args.isSet(QStringLiteral("to")))) {
        Fail(QStringLiteral("a report is of --measurement ID or of --serial S [--from T] [--to T], not both"));
        return kUsage;
    }
    ChartRequest request;
    std::optional<archive::RadonMethod> asked;
    const QString out = OutPath(args);
    if (out.isEmpty())
        return kUsage;
    // A measurement names its probe and period itself.
    if (!ReadChartRequest(ctx, args, &request, &asked, !ofMeasurements))
        return kUsage;
    picture::ReportRequest report;
    // The reference is read in the report's unit, which ReadChartRequest set from --unit.
    const std::optional<double> reference = ReferenceBq(args.value(QStringLiteral("reference")).toLower(), request.unit);
    if (!reference) {
        Fail(QStringLiteral("--reference takes eu (300 Bq/m³), us (148 Bq/m³), who (100 Bq/m³) or a value in the report's unit"));
        return kUsage;
    }
    // For measurements, -1 passes straight through when --discard-hours is absent; a range
    // defaults to 0.
    const std::optional<int> discard = DiscardHours(args, ofMeasurements ? -1 : 0);
    if (!discard)
        return kUsage;
    // The report request is complete before the archive is opened.
    report.referenceBqPerM3 = *reference;
    report.discardHours = *discard;
    report.unit = request.unit;
    report.language = request.language;
    Archive archive;
    if (!OpenArchive(ctx, archive, false))
        return kFailed;
    // Measurements resolve their method one by one, so the range's method resolution below is
    // skipped.
    if (ofMeasurements)
        return ReportOfMeasurements(archive, args, asked, report, out);
    // A value that is set is the exit status; nullopt leaves request.method resolved for the
    // range.
    if (const std::optional<int> wrong = ResolveRequestMethod(archive, asked, &request))
        return *wrong;
    QString error;
    return OutcomeStatus(picture::ArchiveReport(archive, request, report, out, &error), error);
}

}  // namespace kestrel::cli
