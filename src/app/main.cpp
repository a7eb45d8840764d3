#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/CommandLine.h"
#include "app/Runner.h"

int main(int argc, char** argv) {
    try {
        const app::Options options = app::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        app::Session session(options, std::cout, std::cerr);
        if (!session.Open()) return session.status();
        while (session.Step()) {
        }
        const int status = session.Close();
#if defined(NDEBUG)
        // What the run writes is written and closed by now. Taking the scene, the GL driver and
        // every library's statics down one by one only keeps a window's process alive for tens
        // of milliseconds more; debug builds still do it, so that their sanitizers see the rest.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        std::_Exit(status);
#else
        return status;
#endif
    } catch (const app::UsageError& e) {
        std::cerr << "runner: " << e.what() << "\n\n" << app::Usage();
        return 2;
    }
}
