#pragma once

#include <QString>

namespace tarvik {

// Captions and texts shared by several records.
inline const QString ErrorCaption = QStringLiteral("Greska!!! ");
inline const QString NoticeCaption = QStringLiteral("Obavestenje");
inline const QString NotInServiceModeText = QStringLiteral("Uredjaj nije u servisnom rezimu");
inline const QString InServiceModeText = QStringLiteral("Uredjaj je u servisnom rezimu");
inline const QString ForeignDeviceText =
    QStringLiteral("Ovaj program ne moze da radi sa ovim uredjajem!!!");
inline const QString ReadingText = QStringLiteral("Citanje u toku...");
inline const QString ReadDoneText = QStringLiteral("Uspesno procitani podaci.");
inline const QString WritingText = QStringLiteral("Upis u toku. Molimo sacekajte...");
inline const QString WriteDoneText = QStringLiteral("Uspesno upisani podaci");
inline const QString BadDataText = QStringLiteral("Greska u podacima.");
inline const QString PleaseWaitText = QStringLiteral("Molimo sacekajte...");
// A reply too short to carry its record: nothing was taken from it.
inline const QString IncompleteReplyText =
    QStringLiteral("Odgovor uredjaja je nepotpun; podaci nisu procitani. Pokusajte ponovo.");

// A printer that stops answering while the window believes it in service mode was perhaps
// switched off and on, which takes it out of service mode.
inline const QString PrinterRestartedText = QStringLiteral(
    "Kasa ne odgovara. Mozda je bila iskljucena i ponovo ukljucena, pa vise nije u servisnom "
    "rezimu. Pritisnite \"Ulaz u servisni rezim\" i pokusajte ponovo.");

}  // namespace tarvik
