// The main window: its components in definition order, its handlers and its edges.
#pragma once

#include "app/AppSeams.h"
#include "controls/TDataSource.h"
#include "controls/TDBGrid.h"
#include "controls/TDBMemo.h"
#include "controls/TSplitter.h"
#include "controls/TTabSheet.h"
#include "db/Queries.h"
#include "db/TZConnection.h"
#include "lists/ListTools.h"
#include "navui/ErrorLogSearch.h"
#include "navui/ResponseAdditions.h"
#include "settings/ViewSettings.h"

#include <QTabWidget>
#include <QTimer>
#include <memory>

struct ConnectionSettings;
class WindowExtras;

using TPageControl = QTabWidget;
using TTimer = QTimer;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Connects and opens the error log before it returns; raises when that fails. The view
    // settings turn on additions to the basic window.
    TForm1(const ConnectionSettings& settings, AppSeams& seams, const ViewSettings& view = ViewSettings());
    ~TForm1() override;

    // The order of the members below is their order of construction, and of destruction in
    // reverse, and it matters: the seams come first because the components take their boxes
    // and limits from them as they are built; the components follow in definition order, so
    // every query closes before the connection and the controls outlive the queries. The test
    // member_order refuses a member used before it is built.
private:
    AppSeams& m_seams;
    ViewSettings m_view;

    void addListTools();
    bool m_shown = false;
    bool m_inTick = false;

public:
    TPageControl PageControl1{this};
    TTabSheet TabSheet1;
    TDBGrid DBGrid1{&TabSheet1, m_seams.boxes};
    TSplitter Splitter1{&TabSheet1};
    TDBMemo DBMemo1{&TabSheet1, TDBMemo::LineBreaks::Convert, m_seams.memoCapacity};
    TTabSheet TabSheet2;
    TDBGrid DBGrid2{&TabSheet2, m_seams.boxes};
    TSplitter Splitter2{&TabSheet2};
    TDBMemo DBMemo2{&TabSheet2, TDBMemo::LineBreaks::PassOn, m_seams.memoCapacity};

    TZConnection ZConnection1{"ZConnection1"};
    SubmissionsQuery submissions{ZConnection1}; // ZQuery1 and its fields
    TZQuery& ZQuery1 = submissions.ZQuery1;
    TDataSource DataSource1{ZQuery1};
    TTimer Timer1;
    StatusResponseQuery statusResponse{ZConnection1};
    TZQuery& ZQuery2 = statusResponse.ZQuery2;
    TDataSource DataSource2{ZQuery2};
    ErrorLogQuery errorLog{ZConnection1};
    TZQuery& ZQuery3 = errorLog.ZQuery3;
    TDataSource DataSource3{ZQuery3};
    ErrorTextQuery errorText{ZConnection1};
    TZQuery& ZQuery4 = errorText.ZQuery4;
    TDataSource DataSource4{ZQuery4};
    // What the [View] settings add to tab 1; nothing by default.
    std::unique_ptr<nav::ResponseAdditions> responseAdditions;

    // What the [View] settings add to the lists: nothing by default.
    std::unique_ptr<ListTools> listTools1;
    std::unique_ptr<ListTools> listTools2;
    // With extras, the error log's find bar searches the entries' whole texts too.
    std::unique_ptr<nav::ErrorLogSearch> errorLogSearch;
    // What [View] Extras adds to the window itself: toolbar, zoom, the remembered state.
    std::unique_ptr<WindowExtras> windowExtras;

    // The tick's edge: skipped while a box of an earlier tick is still open, or while an
    // earlier tick's connect waits for the server with the window answering.
    void onTick();

    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void ZQuery1AfterScroll(TZQuery& DataSet);
    void ZQuery3AfterScroll(TZQuery& DataSet);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
