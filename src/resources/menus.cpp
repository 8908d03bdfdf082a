// The menus.
#include "resources/menus.h"

#include "platform/text_codec.h"

namespace tessaroy {

namespace {

// Builds the program's menu trees entry by entry from fixed code. A caller passes a resource id,
// and a new CMenu is filled either as the menu bar, with or without the debug popup, or as the
// popup menu; ownership goes to the caller. Labels are written as UTF-8 and converted to CP932 on
// the way in. A label that cannot be converted goes in as its UTF-8 bytes, so its entry is still
// there. No state is kept between calls.
std::string S(std::string_view utf8) {
    auto cp = Utf8ToCp932(utf8);
    return cp ? *cp : std::string(utf8);
}

// debug is read only inside the debug-tools block, hence maybe_unused for builds without it. The
// letters after & differ within one popup but may repeat between popups: R is in both the file and
// the option popup.
void BuildMenuBar(CMenu& bar, [[maybe_unused]] bool debug) {
    CMenu& file = bar.AppendPopup(S("ﾌｧｲﾙ(&F)"));
    file.AppendItem(ID_RETURN_TITLE, S("ﾀｲﾄﾙへ戻る(&R)"));
    file.AppendItem(ID_SAVE, S("セーブ(&S)"));
    file.AppendItem(ID_LOAD, S("ロード(&L)"));
    file.AppendSeparator();
    file.AppendItem(ID_EXIT, S("終了(&X)"));

    CMenu& option = bar.AppendPopup(S("ｵﾌﾟｼｮﾝ(&O)"));
    CMenu& screen = option.AppendPopup(S("ｽｸﾘｰﾝ"));
    screen.AppendItem(ID_SCREEN_WINDOW, S("ｳｨﾝﾄﾞｳ"));
    screen.AppendItem(ID_SCREEN_FULL, S("ﾌﾙｽｸﾘｰﾝ"));
    option.AppendSeparator();
    option.AppendItem(ID_MUTE_BGM, S("BGMをﾐｭｰﾄ(&B)"));
    option.AppendItem(ID_MUTE_SE, S("SEをﾐｭｰﾄ(&E)"));
    option.AppendItem(ID_MUTE_VOICE, S("Voiceをﾐｭｰﾄ(&K)"));
    option.AppendSeparator();
    option.AppendItem(ID_EFFECT_SKIP, S("ｴﾌｪｸﾄｽｷｯﾌﾟ(&D)"));
    option.AppendItem(ID_UNREAD_SKIP, S("未読ｽｷｯﾌﾟ(&C)"));
    option.AppendItem(ID_MOUSE_FOLLOW, S("ﾏｳｽ追尾(&R)"));
    option.AppendSeparator();
    option.AppendItem(ID_OPTION_FONT, S("ﾌｫﾝﾄ(&F)"));
    option.AppendItem(ID_OPTION_MESSAGE, S("ﾒｯｾｰｼﾞ(&M)"));
    option.AppendItem(ID_OPTION_WINDOW, S("ｳｨﾝﾄﾞｳ(&W)"));
    option.AppendItem(ID_OPTION_SOUND, S("ｻｳﾝﾄﾞ(&S)"));

    // These two commands sit directly on the bar, with no popup around them.
    bar.AppendItem(ID_MESSAGE_SKIP, S("ﾒｯｾｰｼﾞｽｷｯﾌﾟ"));
    bar.AppendItem(ID_HIDDEN_SKIP, S("非表示ｽｷｯﾌﾟ"));

    CMenu& help = bar.AppendPopup(S("ﾍﾙﾌﾟ(&H)"));
    help.AppendItem(ID_VERSION, S("ﾊﾞｰｼﾞｮﾝ情報(&V)"));

#if TESSAROY_DEBUG_TOOLS
    if (debug) {
        CMenu& dbg = bar.AppendPopup(S("ﾃﾞﾊﾞｯｸﾞ(&D)"));
        dbg.AppendItem(ID_SCRIPT_VIEWER, S("ｽｸﾘﾌﾟﾄﾋﾞｭｱ"));
        dbg.AppendItem(ID_TASK_VIEWER, S("ﾀｽｸﾋﾞｭｱ"));
    }
#endif
}

// The entries have command ids of their own even where the bar has a matching one: saving is 40102
// here and 40011 on the bar. Code that handles a command from both menus has to know both ids.
void BuildPopup(CMenu& popup) {
    popup.AppendItem(ID_POPUP_HIDE_WINDOW, S("ｳｨﾝﾄﾞｳ消去"));
    popup.AppendItem(ID_POPUP_SAVE, S("ｾｰﾌﾞ"));
    popup.AppendItem(ID_POPUP_LOAD, S("ﾛｰﾄﾞ"));
    popup.AppendSeparator();
    CMenu& screen = popup.AppendPopup(S("ｽｸﾘｰﾝ"));
    screen.AppendItem(ID_POPUP_SCREEN_FULL, S("ﾌﾙｽｸﾘｰﾝ"));
    screen.AppendItem(ID_POPUP_SCREEN_WINDOW, S("ｳｨﾝﾄﾞｳ"));
    CMenu& option = popup.AppendPopup(S("ｵﾌﾟｼｮﾝ設定"));
    option.AppendItem(ID_POPUP_OPTION_FONT, S("ﾌｫﾝﾄ"));
    option.AppendItem(ID_POPUP_OPTION_MESSAGE, S("ﾒｯｾｰｼﾞ"));
    option.AppendItem(ID_POPUP_OPTION_WINDOW, S("ｳｨﾝﾄﾞｳ"));
    option.AppendItem(ID_POPUP_OPTION_SOUND, S("ｻｳﾝﾄﾞ"));
    CMenu& mute = popup.AppendPopup(S("ﾐｭｰﾄ"));
    mute.AppendItem(ID_POPUP_MUTE_BGM, S("BGMをﾐｭｰﾄ"));
    mute.AppendItem(ID_POPUP_MUTE_SE, S("SEをﾐｭｰﾄ"));
    mute.AppendItem(ID_POPUP_MUTE_VOICE, S("Voiceをﾐｭｰﾄ"));
    popup.AppendSeparator();
    popup.AppendItem(ID_POPUP_MESSAGE_SKIP, S("ﾒｯｾｰｼﾞｽｷｯﾌﾟ"));
    popup.AppendItem(ID_POPUP_AUTO, S("自動ﾃｷｽﾄ送り"));
    popup.AppendItem(ID_POPUP_EFFECT_SKIP, S("ｴﾌｪｸﾄｽｷｯﾌﾟ"));
    popup.AppendItem(ID_POPUP_UNREAD_SKIP, S("未読ｽｷｯﾌﾟ"));
    popup.AppendItem(ID_POPUP_MOUSE_FOLLOW, S("ﾏｳｽ追尾"));
    popup.AppendSeparator();
    popup.AppendItem(ID_POPUP_RETURN_TITLE, S("ﾀｲﾄﾙへ戻る"));
    popup.AppendItem(ID_POPUP_RETURN_GAME, S("ｹﾞｰﾑに戻る"));
}

}  // namespace

std::unique_ptr<CMenu> LoadMenuResource(uint32_t id) {
    auto menu = std::make_unique<CMenu>();
    switch (id) {
        case IDR_MENU_MAIN:
            BuildMenuBar(*menu, false);
            break;
#if TESSAROY_DEBUG_TOOLS
        // Only a build with the debug tools has the menu bar with the debug popup.
        case IDR_MENU_DEBUG:
            BuildMenuBar(*menu, true);
            break;
#endif
        case IDR_MENU_POPUP:
            BuildPopup(*menu);
            break;
        default:
            // The empty menu made above is freed on this return. Without the debug tools, id 101
            // ends here too.
            return nullptr;
    }
    return menu;
}

}  // namespace tessaroy
