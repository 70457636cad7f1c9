#pragma once

#include <functional>

#include "files/article_report_table.h"
#include "files/articles_csv.h"
#include "form/platform.h"
#include "link/service_mode.h"
#include "link/transaction_engine.h"
#include "records/article_editing.h"
#include "records/articles_transfer.h"
#include "records/company_lines.h"
#include "records/conductors.h"
#include "records/current_state.h"
#include "records/daily_reports.h"
#include "records/date_time.h"
#include "records/logo.h"
#include "records/record_context.h"
#include "records/tax_rates.h"
#include "records/ticket_history.h"
#include "window/main_window_state.h"

namespace tarvik {

// The main window's behaviour without widgets: its state, the link, every record's handlers,
// the start-up steps and the closing steps. The Qt window only renders `w` and feeds input in.
class MainForm {
  public:
    explicit MainForm(const Platform& platform);
    MainForm(const MainForm&) = delete;
    MainForm& operator=(const MainForm&) = delete;

    // The window became active; the start-up steps run the first time only.
    void FormActivate();
    // The window is about to close; closing is never refused.
    void FormCloseQuery();

    // Runs one event (a click, a received piece, a tick) under the top-level error report.
    void run(const std::function<void()>& event);
    // Whether an event runs now, and the end of each (of the outermost, when one runs another).
    bool inEvent() const { return eventDepth_ > 0; }
    Signal<> eventDone;

    Platform platform;
    MainWindowState w;
    TransactionEngine engine;
    ServiceMode serviceMode;
    RecordContext context;
    // Record modules (each wires its own buttons and reply handlers when constructed).
    CurrentState currentState{context};
    DailyReports dailyReports{context};
    TicketHistory ticketHistory{context};
    ArticlesTransfer articlesTransfer{context};
    ArticleEditing articleEditing{context};
    ArticlesCsv articlesCsv{context};
    ArticlePrintout articlePrintout{context};
    CompanyLines companyLines{context};
    DateTimeRecord dateTime{context};
    TaxRates taxRates{context};
    Conductors conductors{context};
    LogoRecord logo{context};

  private:
    void startupSteps();
    void guardEntryPoints();
    std::function<void()> guarded(std::function<void()> event);

    bool activated_ = false;
    int eventDepth_ = 0;
};

}  // namespace tarvik
