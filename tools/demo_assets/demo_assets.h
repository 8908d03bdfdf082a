// The command line of tessaroy-demo-assets, callable in-process so that the tests drive exactly
// what the build runs.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace demo_assets {

enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// args excludes the program name. Messages go to err; --help and --version to out.
int RunDemoAssets(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace demo_assets
