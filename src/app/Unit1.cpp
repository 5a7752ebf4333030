#include "app/Unit1.h"

#include "controls/Metrics.h"
#include "loop/AnsweringWait.h"
#include "settings/Settings.h"
#include "window/WindowExtras.h"
#include "words/ColumnWords.h"

#include <QScopedValueRollback>
#include <QShowEvent>

namespace {

// The band between the window's frame and the tab control.
const int borderWidth = 3;

} // namespace

TForm1::TForm1(const ConnectionSettings& settings, AppSeams& seams, const ViewSettings& view)
    : m_seams(seams), m_view(view)
{
    setWindowTitle(QStringLiteral("Verolita"));
    setFont(metrics::windowFont());
    const int band = metrics::scaled(borderWidth);
    resize(metrics::scaled(624) + 2 * band, metrics::scaled(388) + 2 * band);

    PageControl1.addTab(&TabSheet1, QStringLiteral(u"NAV hibás küldemények"));
    PageControl1.addTab(&TabSheet2, QStringLiteral(u"NAV onlineszámla küldő program hibanapló"));
    TabSheet1.setControls(&DBGrid1, &Splitter1, &DBMemo1, metrics::scaled(137));
    TabSheet2.setControls(&DBGrid2, &Splitter2, &DBMemo2, metrics::scaled(137));

    // The links between components, all resolved before the first loaded step.
    settings.applyTo(ZConnection1);
    ZConnection1.setConnectionCheck(&m_seams.check);
    DBGrid1.setDataSource(&DataSource1);
    DBMemo1.setDataSource(&DataSource2, "inv_stat_response");
    DBGrid2.setDataSource(&DataSource3);
    DBMemo2.setDataSource(&DataSource4, "hiba");
    ZQuery1.AfterScroll = [this](TZQuery& dataSet) { ZQuery1AfterScroll(dataSet); };
    ZQuery3.AfterScroll = [this](TZQuery& dataSet) { ZQuery3AfterScroll(dataSet); };
    responseAdditions = nav::ResponseAdditions::forSettings({TabSheet1, DBGrid1, Splitter1, DBMemo1, ZQuery1, ZQuery2},
                                                            m_view, m_seams.clock, m_seams.answerCacheFolder);
    if (m_view.Extras && !m_view.DatabaseNames) {
        useColumnWords(ZQuery1);
        useColumnWords(ZQuery3);
    }
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { onTick(); });
    addListTools();

    // The loaded steps: a failure here ends the start before any window is shown.
    ZConnection1.Connect();
    ZQuery3.Open();
    if (m_view.Extras) {
        windowExtras = std::make_unique<WindowExtras>(
            WindowExtras::Window{*this,
                                 PageControl1,
                                 {{TabSheet1, DBGrid1, DBMemo1, *listTools1}, {TabSheet2, DBGrid2, DBMemo2, *listTools2}},
                                 responseAdditions.get()},
            m_view, m_seams.stateFile);
    }

    FormCreate();
}

void TForm1::addListTools()
{
    auto tools = [this](TTabSheet& page, TDBGrid& grid, TZQuery& query, ListToolsSetup setup) {
        setup.reopen = [this, &query] {
            ZConnection1.Connect();
            query.Close();
            query.Open();
        };
        setup.showLoadTime = [this, &page](const QString& text) {
            PageControl1.setTabToolTip(PageControl1.indexOf(&page), text);
        };
        setup.askSavePath = [this](QWidget* parent, const QString& fileName) {
            return windowExtras ? windowExtras->askSavePath(m_seams.askSavePath, parent, fileName)
                                : m_seams.askSavePath(parent, fileName);
        };
        setup.clock = m_seams.clock;
        setup.sheetRows = m_seams.sheetRows;
        return std::make_unique<ListTools>(page, grid, query, m_seams.boxes, std::move(setup));
    };
    if (m_view.Extras || m_view.RefreshSeconds > 0) {
        ListToolsSetup setup;
        setup.extras = m_view.Extras;
        setup.refreshSeconds = m_view.RefreshSeconds;
        setup.filterFields = {&submissions.ZQuery1invoice_status, &submissions.ZQuery1letrejott_datum};
        if (responseAdditions)
            responseAdditions->extendFilter(setup.filterFields);
        setup.exportName = QStringLiteral(u"kuldemenyek");
        setup.sheetName = QStringLiteral(u"Küldemények");
        listTools1 = tools(TabSheet1, DBGrid1, ZQuery1, std::move(setup));
    }
    if (m_view.Extras) {
        ListToolsSetup setup;
        setup.extras = true;
        setup.filterFields = {nullptr, &errorLog.ZQuery3esemeny_timestamp};
        setup.exportName = QStringLiteral(u"hibanaplo");
        setup.sheetName = QStringLiteral(u"Hibanapló");
        listTools2 = tools(TabSheet2, DBGrid2, ZQuery3, std::move(setup));
        errorLogSearch = std::make_unique<nav::ErrorLogSearch>(ZQuery3, DBGrid2, *listTools2->findBar());
    }
}

// Hidden before any member goes: the queries go first, then the controls, and in a shown
// window the focused control would hand the focus, and a repaint, to the next one as it goes,
// whose query is already gone. QWidget's own destructor hides the window only after them all.
TForm1::~TForm1()
{
    windowExtras.reset(); // remembers the window as it is shown
    hide();
}

void TForm1::onTick()
{
    if (m_inTick)
        return;
    const QScopedValueRollback<bool> inTick(m_inTick, true);
    // While the server stays silent, each tick's connect waits out its whole time-out: the
    // window answers meanwhile.
    const QScopedValueRollback<platform::SocketWait> answering(ZConnection1.connectWait, waitAnswering);
    reportErrors(m_seams.boxes, [this] { Timer1Timer(); });
}

void TForm1::FormCreate()
{
    Timer1.stop();
}

void TForm1::FormShow()
{
    Timer1.start();
    PageControl1.setCurrentIndex(0);
}

void TForm1::Timer1Timer()
{
    ZConnection1.Connect();
    ZQuery1.Open();
    // A dropped connection closed the error log too; it comes back with the submissions.
    if (!ZQuery3.Active())
        ZQuery3.Open();
}

void TForm1::ZQuery1AfterScroll(TZQuery&)
{
    ZQuery2.Close();
    const int kod = ZQuery1.FieldByName("kod").AsInteger();
    ZQuery2.ParamByName("kod").setAsInteger(kod);
    ZQuery2.Open();
}

void TForm1::ZQuery3AfterScroll(TZQuery&)
{
    ZQuery4.Close();
    const int kod = ZQuery3.FieldByName("kod").AsInteger();
    ZQuery4.ParamByName("kod").setAsInteger(kod);
    ZQuery4.Open();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
    PageControl1.setFocus(Qt::OtherFocusReason); // the tab strip
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int band = metrics::scaled(borderWidth);
    QRect area(band, band, qMax(0, width() - 2 * band), qMax(0, height() - 2 * band));
    if (windowExtras)
        area = windowExtras->placeToolBar(area);
    PageControl1.setGeometry(area);
}
