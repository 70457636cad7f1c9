/*
 * Builds the main window's controls with their starting sizes and contents, and lists them by kind
 * for code that loops over them. The lists hold plain pointers into this object, so they must not
 * be used after it is gone.
 */
#include "window/main_window_state.h"

namespace tarvik {

namespace {

// Controls cannot be copied, so the pack expansion constructs each element directly in the array.
// With prefix "edtOp" and N = 9 the names run from edtOp1 to edtOp9.
template <size_t N>
std::array<EditLine, N> numberedEdits(const char* prefix, int maxLength) {
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return std::array<EditLine, N>{
            EditLine(QString::fromLatin1(prefix) + QString::number(I + 1), maxLength)...};
    }
    (std::make_index_sequence<N>{});
}

}  // namespace

// Row counts include the header: 21 rows leave 20 for data, 3001 leave 3000.
MainWindowState::MainWindowState()
    : names("names", 6, 21, {25, 177, 100, 99, 112, 105}, true, true),
      sgTaxGroups("sgTaxGroups", 2, 10, {30, 70}, true, true),
      sgArticles("sgArticles", 6, 3001, {40, 172, 77, 33, 72, 98}, true, true),
      edtOp(numberedEdits<9>("edtOp", 32)),
      edtOpass(numberedEdits<9>("edtOpass", 8)),
      sgDnevni("sgDnevni", 6, 3001, {48, 52, 51, 58, 60, 91}, false, false),
      sgKarte("sgKarte", 9, 3001, {48, 52, 52, 55, 62, 62, 60, 68, 85}, false, false) {
    QStringList stands;
    for (int i = 1; i <= 10; ++i) {
        stands << QString::number(i);
    }
    // Filling the list leaves the index at -1, so nothing is chosen yet.
    cbAStand.setItems(stands);
    cbAStand.setVisible(false);
}

// Kept by hand: a button added to the struct must be added here too.
std::vector<Button*> MainWindowState::buttons() {
    return {&BtnCom,      &BtnServiceMode, &BtnClose,     &btnCompanyRead,  &btnCompanyWrite,
            &BtnLogoOpen, &BtnLogoRead,    &BtnLogoWrite, &BtnReadDateTime, &BtnWriteDateTime,
            &btnTGRead,   &btnTGWrite,     &BtnACor,      &btnAFSave,       &btnAFLoad,
            &BitStampa,   &btnARead,       &BtnAWrite,    &btnORead,        &btnOWrite,
            &BtnBlockGet, &BtnBFSave,      &BtnTicketGet, &BtnTFSave,       &BtnReadOp,
            &BtnClearOp,  &BtnGetCurent,   &BtnOtkaz};
}

std::vector<CheckBox*> MainWindowState::checkBoxes() {
    return {&chbLogo, &cbPrint, &EJ};
}

std::vector<Grid*> MainWindowState::grids() {
    return {&names, &sgTaxGroups, &sgArticles, &sgDnevni, &sgKarte};
}

}  // namespace tarvik
