// Linked as the companion and the window link the engine, this must not compile: the engine's
// callers see its front door (rastrel/...) and nothing of its inside. The test that builds it
// expects the first header to be found and the second to be missing.
#include "rastrel/convert_file.h"
#include "system_file.h"

int main() { return 0; }
