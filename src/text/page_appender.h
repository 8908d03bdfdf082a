// Connects the script engine's text to the message window's page layout, with icon names
// looked up in the script data's icon list.
#pragma once

namespace tessaroy {

class CScriptData;

// Makes every text line, number, ruby base and line break of the script go through AppendText.
void InstallPageAppender(CScriptData& data);

}  // namespace tessaroy
