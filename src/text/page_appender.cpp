// The script engine's text hook bound to the page layout.
#include "text/page_appender.h"

#include "script/script_data.h"
#include "text/message_page.h"

namespace tessaroy {

void InstallPageAppender(CScriptData& data) {
    CScriptData* d = &data;
    data.SetAppendText([d](MessagePage& page, const FontRecord& font, std::string_view text) {
        AppendText(page, font, text,
                   [d](std::string_view name) { return d->Tables().FindIcon(name); });
    });
}

}  // namespace tessaroy
