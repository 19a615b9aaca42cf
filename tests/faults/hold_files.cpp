// rastrel_hold_files READY_EVENT RELEASE_EVENT LIST: opens every file named in LIST (one path a
// line) for reading without sharing, so that no other process can open them, signals
// READY_EVENT and holds them until RELEASE_EVENT (or a minute has passed, should the test that
// started it have died). Ends with 1, without signalling, when a file cannot be opened.
#include <windows.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "unique_handles.h"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const UniqueKernelHandle ready(OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]));
    const UniqueKernelHandle release(OpenEventA(SYNCHRONIZE, FALSE, argv[2]));
    if (!ready || !release) return 2;
    std::vector<UniqueKernelHandle> held;
    std::ifstream list(argv[3], std::ios::binary);
    for (std::string path; std::getline(list, path);) {
        UniqueKernelHandle file(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) return 1;
        held.push_back(std::move(file));
    }
    SetEvent(ready.get());
    WaitForSingleObject(release.get(), 60000);
    return 0;
}
