#include "link/command_names.h"

#include "link/frame.h"

namespace tarvik {

QString commandName(uint8_t code) {
    const uint8_t family = code & 0xF0;
    if (family == Code::ReadLogoChunk || family == Code::WriteLogoChunk) {
        const QString kind = family == Code::ReadLogoChunk ? QStringLiteral("read-logo-chunk-")
                                                           : QStringLiteral("write-logo-chunk-");
        return kind + QString::number(code & 0x0F);
    }
    switch (code) {
        case Code::EnterService:
            return QStringLiteral("enter-service");
        case Code::LeaveService:
            return QStringLiteral("leave-service");
        case Code::ReadCompanyLine:
            return QStringLiteral("read-company-line");
        case Code::WriteCompanyLine:
            return QStringLiteral("write-company-line");
        case Code::ReadLogoFlag:
            return QStringLiteral("read-logo-flag");
        case Code::WriteLogoFlag:
            return QStringLiteral("write-logo-flag");
        case Code::ReadClock:
            return QStringLiteral("read-clock");
        case Code::WriteClock:
            return QStringLiteral("write-clock");
        case Code::ReadTaxRates:
            return QStringLiteral("read-tax-rates");
        case Code::WriteTaxRates:
            return QStringLiteral("write-tax-rates");
        case Code::ReadArticle:
            return QStringLiteral("read-article");
        case Code::ReadArticleSales:
            return QStringLiteral("read-article-sales");
        case Code::WriteArticle:
            return QStringLiteral("write-article");
        case Code::ReadConductor:
            return QStringLiteral("read-conductor");
        case Code::WriteConductor:
            return QStringLiteral("write-conductor");
        case Code::ReadDailyReport:
            return QStringLiteral("read-daily-report");
        case Code::ReadTicket:
            return QStringLiteral("read-ticket");
        case Code::ReadCurrentState:
            return QStringLiteral("read-current-state");
        case Code::ReadConductorTotals:
            return QStringLiteral("read-conductor-totals");
        case Code::TotalsCleared:
            return QStringLiteral("totals-cleared");
        case Code::RefusalTryAgain:
            return QStringLiteral("refusal-try-again");
        case Code::RefusalAmountPending:
            return QStringLiteral("refusal-amount-pending");
        default:
            return QStringLiteral("unknown");
    }
}

}  // namespace tarvik
