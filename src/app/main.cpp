#include <iostream>

#include "app/CommandLine.h"
#include "app/Runner.h"

int main(int argc, char** argv) {
    try {
        const app::Options options = app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        return app::Run(options, std::cout, std::cerr);
    } catch (const app::UsageError& e) {
        std::cerr << "runner: " << e.what() << "\n\n" << app::Usage();
        return 2;
    }
}
