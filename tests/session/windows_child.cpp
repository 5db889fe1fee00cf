// The other program in the Windows file tests: it records to a file, or holds
// one open sharing it with no one, says "ready" on its output once it has,
// and then waits to be killed.
//
//   session_child record FILE ROWS   ROWS rows, or rows without end for 0
//   session_child hold FILE
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>

#include "session/recorder.h"

namespace {

void say_ready() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

int hold(const std::filesystem::path& file) {
    // As some spreadsheet programs do: nobody else may read, write or delete.
    const HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
        return 1;
    }
    say_ready();
    Sleep(INFINITE);
    return 0;
}

// Each row is on the disk when note() returns: "ready" after the tenth (or
// the last) means those rows are there, whatever happens to this process.
int record(const std::filesystem::path& file, long rows) try {
    openframe::session::Recorder recorder(file, openframe::session::Overwrite::No);
    const long ready_after = rows == 0 ? 10 : rows;
    for (long row = 1; rows == 0 || row <= rows; ++row) {
        recorder.note("row " + std::to_string(row));
        if (recorder.failed()) {
            std::fprintf(stderr, "%s\n", recorder.error().c_str());
            return 1;
        }
        if (row == ready_after) {
            say_ready();
        }
    }
    Sleep(INFINITE);
    return 0;
} catch (const openframe::session::RecordError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"hold" && argc == 3) {
        return hold(argv[2]);
    }
    if (mode == L"record" && argc == 4) {
        return record(argv[2], std::wcstol(argv[3], nullptr, 10));
    }
    std::fputs("usage: session_child record FILE ROWS | hold FILE\n", stderr);
    return 2;
}
