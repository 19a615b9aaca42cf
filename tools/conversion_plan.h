// Which file goes where, decided for the whole run before anything is converted, and the
// conversion of one planned file into the lines the program prints for it.
#pragma once

#include <string>
#include <vector>

#include "batch.h"
#include "options.h"
#include "rastrel/conversion_outcome.h"

struct PlannedFile {
    std::string input;          // as given
    std::string output;         // where it goes
    ConversionOutcome refusal;  // a failure: why it is not converted at all, known before converting
};

// One entry for each of options.files, in order. Refused before converting: a name the system
// code page cannot hold, a name too short for an output name, an output that an earlier file
// of the run already writes (two files giving one output would leave only the later, and with
// several jobs both would write it at once), and an output that is another input of the run
// (x.bmp converted to x.pgm beside an x.pgm to be converted too).
std::vector<PlannedFile> PlanConversions(const ConvertOptions& options);

// Converts one planned file; the report holds its failure or, unless quiet, its warning.
FileReport ConvertPlannedFile(const PlannedFile& file, const ConvertOptions& options);

// What the program says of a file the engine has converted or refused: its failure, or a
// warning when the file ended early (a picture part black), unless quiet.
FileReport ReportOutcome(const std::string& file, const ConversionOutcome& outcome, bool quiet);

// The line that names a file and says what became of it: "rastrel-convert: FILE: TEXT".
std::string FileMessage(const std::string& file, const std::string& text);
