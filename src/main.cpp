// The program entry.
#include <cstdio>

int main() {
    std::puts("tessaroy: not yet runnable");
    return 0;
}
