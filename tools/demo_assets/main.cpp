// tessaroy-demo-assets: makes the demo game's pictures and sounds from their text recipes.
#include <iostream>

#include "demo_assets.h"

int main(int argc, char** argv) {
    return demo_assets::RunDemoAssets(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                      std::cerr);
}
