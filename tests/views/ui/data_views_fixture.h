/*
 * Builds the history page, history chart, spectra page and DataViews as children of one window,
 * all over the same state_, frontend_, data_ and two models. A test first stores records or
 * spectra through ProbeStore. It then calls ShowRange, which fills the range fields and runs
 * ShowData. The static helpers then find series and axes by name for inspection. The window's
 * geometry is fixed, so tests that show it get the same layout: the grid across the top half, the
 * two charts side by side below.
 */
#pragma once
// The three data views of the main window in one top-level window, over a
// real probe database "123" in a temporary data directory. The probe link
// has no port: these tests never talk to a probe.

#include "store/probe_db_fixture.h"

#include "link/port_directory.h"
#include "link/rs_comm.h"
#include "protocol/probe_link.h"
#include "shell/settings_store.h"
#include "store/probe_database.h"
#include "store/probe_store.h"
#include "views/record_history_model.h"
#include "views/spectrum_list_model.h"
#include "views/ui/data_views.h"
#include "views/ui/history_chart_view.h"
#include "views/ui/history_page.h"
#include "views/ui/range_field.h"
#include "views/ui/spectra_page.h"
#include "views/ui/spectrum_chart_view.h"

#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QFile>
#include <QLineSeries>
#include <QValueAxis>
#include <QXYSeries>

namespace kestrel::test {

// One record as a test writes it; StoreRecords narrows the values to float, int16_t and uint8_t.
struct StoredRecord {
    double arn = 0;
    double acrn = 0;
    int temperature = 0;
    int humidity = 0;
};

class DataViewsFixture : public ProbeDbFixture {
protected:
    void SetUp() override
    {
        ProbeDbFixture::SetUp();
        state_.LanguageIndex = 1;
        // The series are named after this serial, as in "123 A".
        state_.ProbeSerial = QByteArray("123");
        ports_.setIncludeSystemPorts(false);
        history_ = new HistoryPage(state_, frontend_, data_, historyModel_, &window_);
        chart_ = new HistoryChartView(state_, historyModel_, &window_);
        spectra_ = new SpectraPage(link_, data_, spectraModel_, &window_);
        views_ = new DataViews(state_, frontend_, settings_, *history_, *chart_, *spectra_, &window_);
        // Instead of a dialog, each call records the initial colour and returns chosenColour_, or
        // the initial colour while chosenColour_ is invalid, as it is by default.
        views_->SetColourChooser([this](QWidget*, const QColor& initial) {
            chooserCalls_ << initial;
            return chosenColour_.isValid() ? chosenColour_ : initial;
        });
        window_.resize(1200, 800);
        history_->setGeometry(0, 0, 1200, 400);
        chart_->setGeometry(0, 400, 600, 400);
        spectra_->setGeometry(600, 400, 600, 400);
    }

    void StoreRecords(const QList<StoredRecord>& records)
    {
        ProbeStore store(state_, frontend_, data_);
        // Record n gets the base time plus 600 n seconds; the archive test writes the same times
        // so its entries match these records.
        double time = ProbeSeconds(2021, 3, 25, 0, 0, 0);
        for (const StoredRecord& r : records) {
            state_.LastRecord.time = (time += 600);
            state_.LastRecord.ARn = float(r.arn);
            state_.LastRecord.ACRn = float(r.acrn);
            state_.LastRecord.T = int16_t(r.temperature);
            state_.LastRecord.H = uint8_t(r.humidity);
            ASSERT_TRUE(store.StoreRecord(1));
        }
    }

    // Spectrum i has every channel at (i * 10 + channel) % 256.
    void StoreSpectra(int count)
    {
        ProbeStore store(state_, frontend_, data_);
        for (int i = 1; i <= count; ++i) {
            state_.LastSpectrum.time = ProbeSeconds(2021, 3, 25, 0, 0, 0) + 3600.0 * i;
            state_.LastSpectrum.measuringTime = 3600;
            for (size_t c = 0; c < state_.LastSpectrum.channels.size(); ++c)
                state_.LastSpectrum.channels[c] = uint8_t((i * 10 + int(c) + 1) % 256);
            ASSERT_TRUE(store.StoreSpectrum(1));
        }
    }

    // "Show data" over the whole range, the way a user types it.
    void ShowRange(const QString& from, const QString& to)
    {
        history_->FromField()->setText(from);
        history_->ToField()->setText(to);
        // The fields and the state's texts are set alike, so they agree when ShowData runs.
        state_.HistoryFromText = from;
        state_.HistoryToText = to;
        views_->ShowData();
    }

    QChart* HistoryChart() const { return chart_->chart(); }
    QChart* SpectrumChart() const { return spectra_->Chart()->chart(); }

    // Returns the first series with the name; null when none matches or the match is not an XY
    // series.
    static QXYSeries* Series(const QChart* chart, const QString& name)
    {
        const QList<QAbstractSeries*> all = chart->series();
        for (QAbstractSeries* s : all) {
            if (s->name() == name)
                return qobject_cast<QXYSeries*>(s);
        }
        return nullptr;
    }
    static QStringList SeriesNames(const QChart* chart)
    {
        QStringList names;
        const QList<QAbstractSeries*> all = chart->series();
        for (QAbstractSeries* s : all)
            names << s->name();
        return names;
    }
    static QValueAxis* Axis(const QChart* chart, const QString& name)
    {
        const QList<QAbstractAxis*> axes = chart->axes();
        // QCategoryAxis derives from QValueAxis, so a value axis that the wheel has turned into a
        // category axis is still returned.
        for (QAbstractAxis* axis : axes) {
            // A hidden axis waits to be taken up by the next drawing: not drawn.
            if (axis->objectName() == name && axis->isVisible())
                return qobject_cast<QValueAxis*>(axis);
        }
        return nullptr;
    }
    static std::pair<double, double> Range(const QValueAxis* axis)
    {
        // (-1, -1) for a missing axis makes a range comparison fail instead of dereferencing null.
        return axis ? std::pair{axis->min(), axis->max()} : std::pair{-1.0, -1.0};
    }

    PortDirectory ports_;
    // Members are built in declaration order: comm_ comes after ports_ and link_ after comm_, so
    // each one that takes another finds it already constructed.
    RS_Comm comm_{ports_};
    ProbeLink link_{state_, frontend_, comm_, ports_};
    SettingsStore settings_{temp_.filePath(QStringLiteral("settings.ini"))};
    RecordHistoryModel historyModel_;
    SpectrumListModel spectraModel_;
    // Declared after the models, so it is destroyed before them together with the child pages it
    // owns.
    QWidget window_;
    HistoryPage* history_ = nullptr;
    HistoryChartView* chart_ = nullptr;
    SpectraPage* spectra_ = nullptr;
    DataViews* views_ = nullptr;
    QColor chosenColour_;
    QList<QColor> chooserCalls_;
};

}  // namespace kestrel::test
