/*
 * Turns a command byte into a short Serbian name for traces, without keeping any state. The two
 * logo chunk families are recognised first by their upper four bits, then the remaining codes are
 * matched whole, and a code that fits neither gets a fixed name for unknown.
 */
#include "link/command_names.h"

#include "link/frame.h"

namespace tarvik {

QString commandName(uint8_t code) {
    // The upper four bits pick the family and the lower four carry the chunk number, so one family
    // covers sixteen codes.
    const uint8_t family = code & 0xF0;
    // Tested before the switch, which would otherwise need a case for each of the sixteen chunks
    // of both families.
    if (family == Code::ReadLogoChunk || family == Code::WriteLogoChunk) {
        const QString kind = family == Code::ReadLogoChunk ? QStringLiteral("citanje-dela-loga-")
                                                           : QStringLiteral("upis-dela-loga-");
        // The chunk number is written in decimal: lower bits 0x0A end the name with 10, not with
        // A.
        return kind + QString::number(code & 0x0F);
    }
    switch (code) {
        case Code::EnterService:
            return QStringLiteral("ulaz-u-servisni-rezim");
        case Code::LeaveService:
            return QStringLiteral("izlaz-iz-servisnog-rezima");
        case Code::ReadCompanyLine:
            return QStringLiteral("citanje-reda-firme");
        case Code::WriteCompanyLine:
            return QStringLiteral("upis-reda-firme");
        case Code::ReadLogoFlag:
            return QStringLiteral("citanje-stampe-loga");
        case Code::WriteLogoFlag:
            return QStringLiteral("upis-stampe-loga");
        case Code::ReadClock:
            return QStringLiteral("citanje-sata");
        case Code::WriteClock:
            return QStringLiteral("upis-sata");
        case Code::ReadTaxRates:
            return QStringLiteral("citanje-poreskih-stopa");
        case Code::WriteTaxRates:
            return QStringLiteral("upis-poreskih-stopa");
        case Code::ReadArticle:
            return QStringLiteral("citanje-artikla");
        case Code::ReadArticleSales:
            return QStringLiteral("citanje-prodaje-artikla");
        case Code::WriteArticle:
            return QStringLiteral("upis-artikla");
        case Code::ReadConductor:
            return QStringLiteral("citanje-konduktera");
        case Code::WriteConductor:
            return QStringLiteral("upis-konduktera");
        case Code::ReadDailyReport:
            return QStringLiteral("citanje-dnevnog-izvestaja");
        case Code::ReadTicket:
            return QStringLiteral("citanje-karte");
        case Code::ReadCurrentState:
            return QStringLiteral("citanje-trenutnog-stanja");
        case Code::ReadConductorTotals:
            return QStringLiteral("citanje-prometa-konduktera");
        case Code::TotalsCleared:
            return QStringLiteral("promet-obrisan");
        case Code::RefusalTryAgain:
            return QStringLiteral("odbijeno-pokusajte-ponovo");
        case Code::RefusalAmountPending:
            return QStringLiteral("odbijeno-postoji-iznos");
        // A code without a case still gets a readable name, so a trace entry is not left blank. A
        // newly added command shows up as this until it has its own case.
        default:
            return QStringLiteral("nepoznato");
    }
}

}  // namespace tarvik
