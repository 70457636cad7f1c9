#pragma once

#include <array>
#include <vector>

#include "window/components.h"
#include "window/grid.h"
#include "window/picture.h"

namespace tarvik {

// Every control of the main window, named as the window's designer named them.
struct MainWindowState {
    MainWindowState();

    // Every button, check box and grid, for code that treats them alike.
    std::vector<Button*> buttons();
    std::vector<CheckBox*> checkBoxes();
    std::vector<Grid*> grids();

    Control Form1{"Form1"};

    // Top strip.
    ComboBox CBComPort{"CBComPort"};
    Button BtnCom{"BtnCom"};
    Lamp LedRec{"LedRec"};
    Lamp LedTrans{"LedTrans"};
    Button BtnServiceMode{"BtnServiceMode"};
    Button BtnClose{"BtnClose"};

    // Tab control and its sheets.
    TabControl page{"page"};
    // Has no link to the controls of its sheet: disabling or hiding it leaves their own flags
    // alone, and Button::click tests just the button's flags.
    Control TabCompany{"TabCompany"};
    Control tabTaxGroups{"tabTaxGroups"};
    Control tabOperators{"tabOperators"};

    // Sheet 1: company lines, logo, clock.
    Control GBCompany{"GBCompany"};
    Grid names;
    Button btnCompanyRead{"btnCompanyRead"};
    Button btnCompanyWrite{"btnCompanyWrite"};

    Control GBLogo{"GBLogo"};
    CheckBox chbLogo{"chbLogo"};
    Picture imgGraphLogo{"imgGraphLogo"};
    Button BtnLogoOpen{"BtnLogoOpen"};
    Button BtnLogoRead{"BtnLogoRead"};
    Button BtnLogoWrite{"BtnLogoWrite"};

    Control GBTimeDate{"GBTimeDate"};
    // Holds an invalid QDate until setDate is called, as the time picker beside it holds an
    // invalid QTime.
    DatePicker dtpSetDate{"dtpSetDate"};
    TimePicker dtpSetTime{"dtpSetTime"};
    Button BtnReadDateTime{"BtnReadDateTime"};
    Button BtnWriteDateTime{"BtnWriteDateTime"};

    // Sheet 2: tax rates, articles, conductors.
    Control GBTaxGroups{"GBTaxGroups"};
    Grid sgTaxGroups;
    CheckBox cbPrint{"cbPrint"};
    EditLine tax_text{"tax_text"};
    CheckBox EJ{"EJ"};
    DatePicker dtpTaxGroups{"dtpTaxGroups"};
    TimePicker dtpTGTime{"dtpTGTime"};
    Button btnTGRead{"btnTGRead"};
    Button btnTGWrite{"btnTGWrite"};

    Control gbArticles{"gbArticles"};
    EditLine edtArticleName{"edtArticleName", 30};
    EditLine edtAPrice{"edtAPrice"};
    ComboBox cbAStand{"cbAStand"};
    ComboBox cbATG{"cbATG"};
    // The article row the three editor fields were last filled from (ShowArticleRow): the row
    // "Ispravka" copies them back into, whichever row is current since.
    int articleEditorRow = 1;
    Grid sgArticles;
    Button BtnACor{"BtnACor"};
    Button btnAFSave{"btnAFSave"};
    Button btnAFLoad{"btnAFLoad"};
    Button BitStampa{"BitStampa"};
    Button btnARead{"btnARead"};
    Button BtnAWrite{"BtnAWrite"};

    Control gbOperators{"gbOperators"};
    // Index 0 is conductor 1, index 8 the administrator.
    std::array<EditLine, 9> edtOp;
    std::array<EditLine, 9> edtOpass;
    Button btnORead{"btnORead"};
    Button btnOWrite{"btnOWrite"};

    // Sheet 3: read-outs.
    Grid sgDnevni;
    EditLine BNum{"BNum"};
    EditLine BNumDo{"BNumDo"};
    Button BtnBlockGet{"BtnBlockGet"};
    Button BtnBFSave{"BtnBFSave"};

    Grid sgKarte;
    EditLine TNum{"TNum"};
    EditLine TNumDo{"TNumDo"};
    Button BtnTicketGet{"BtnTicketGet"};
    Button BtnTFSave{"BtnTFSave"};

    EditLine ONum{"ONum"};
    // The 0 repeats the default length so that the third argument can set the read-only flag.
    // setText does not look at that flag, so the core can still fill the field.
    EditLine OQTY{"OQTY", 0, true};
    EditLine OTTL{"OTTL", 0, true};
    Button BtnReadOp{"BtnReadOp"};
    Button BtnClearOp{"BtnClearOp"};

    EditLine CB{"CB", 0, true};
    EditLine CT{"CT", 0, true};
    EditLine CTL{"CTL", 0, true};
    EditLine CTEJ{"CTEJ", 0, true};
    EditLine CTTL{"CTTL"};
    EditLine CDT{"CDT", 0, true};
    EditLine CTT{"CTT", 0, true};
    EditLine CDA{"CDA", 0, true};
    EditLine CTA{"CTA", 0, true};
    Button BtnGetCurent{"BtnGetCurent"};

    // Bottom strip.
    EditLine edtStatus{"edtStatus"};
    // Starts at 0. setPosition stores the value without clamping, so callers keep it within 0 to
    // ProgressBar::Max, which is 16.
    ProgressBar PBar{"PBar"};
    Button BtnOtkaz{"BtnOtkaz"};
};

}  // namespace tarvik
