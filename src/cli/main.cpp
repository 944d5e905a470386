// SPDX-License-Identifier: GPL-3.0-or-later
// tarnwick-cli: the duplicate search for scripts, servers and benchmarks.
#include "cli/ActionRun.h"
#include "cli/OptionParser.h"
#include "cli/OutputTarget.h"
#include "cli/ResultWriter.h"
#include "cli/SearchRun.h"
#include "engine/Catalogue.h"
#include "engine/CatalogueWriter.h"
#include "engine/EnvironmentStrings.h"
#include "engine/SearchHolper.h"
#ifdef TARNWICK_PICTURES
#include "app/pictures/PictureReader.h"
#endif

#include <iostream>
#include <unistd.h>

namespace {

// These are the statuses returned by main and WriteCatalogue: 1 when the work itself fails, 2 for
// a command line or mode that cannot be used, 130 after a stopped search.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130; // as a shell reports a program ended by SIGINT

// Prints the message to stderr after the program's name and hands the status back, so each caller
// can end with return Fail(...).
int Fail(int status, const std::string& message) {
    std::cerr << "tarnwick-cli: " << message << '\n';
    return status;
}

// --catalogue: every file of the locations with its whole digest, into the catalogue file.
int WriteCatalogue(const TCliOptions& options) {
    // Writability is checked before the search, so a target that cannot be written fails at once
    // instead of after a whole walk.
    TOutputTarget output(options.CatalogueFile);
    if (!output.CanWrite())
        return Fail(kExitFailure, output.Error());
    // The catalogue file itself may lie in a location: it is made only once the walk is done.
    const TSearchOutcome outcome = TSearchRun(SearchHolper(), isatty(STDERR_FILENO)).Run(options);
    // The result is dereferenced below, so a search that started but left no result counts as a
    // failure too.
    if (!outcome.Started || !SearchHolper().DuplicateResult())
        return Fail(kExitFailure, "the search could not be started");
    // A partial catalogue would pass files it never reached off as missing from the backup.
    if (outcome.Stopped)
        return Fail(kExitInterrupted, "stopped: no catalogue written");
    if (!output.Open())
        return Fail(kExitFailure, output.Error());
    // Every file of every group goes to the writer, which counts the files it could not take; that
    // count is read after Finish.
    TCatalogueWriter writer(output.Stream(), options.Locations);
    for (const TDuplicateGroup& group : *SearchHolper().DuplicateResult())
        for (const TDuplicateFile* file : group)
            writer.Add(*file);
    writer.Finish();
    // Close can fail after every write succeeded, so its result decides the status as well.
    if (!output.Close())
        return Fail(kExitFailure, output.Error());
    if (writer.LeftOut() > 0)
        std::cerr << "tarnwick-cli: " << writer.LeftOut()
                  << " file(s) could not be read and are not in the catalogue\n";
    return 0;
}

// Every enumerator has its own case and there is no default, so the final return covers psNone and
// any value outside the enumeration.
const char* SkipText(TPictureSkip reason) {
    switch (reason) {
    case psNotPicture:
        return "not a picture";
    case psDamaged:
        return "damaged picture";
    case psTooLarge:
        return "picture too large";
    case psUnreadable:
        return "cannot be read, or changed during the scan";
    case psEmpty:
        return "empty file";
    case psTimedOut:
        return "took too long to decode";
    case psNone:
        break;
    }
    return "skipped";
}

} // namespace

int main(int argc, char** argv) {
    // Unties the C++ streams from C stdio, which speeds output; all output below goes through
    // iostreams.
    std::ios::sync_with_stdio(false);
    const TParseResult parsed = TOptionParser({argv + 1, argv + argc}).Parse();
    if (parsed.Action == paHelp || parsed.Action == paVersion) {
        // Adjacent string literals join at compile time, so TARNWICK_VERSION must expand to a
        // string literal.
        std::cout << (parsed.Action == paHelp ? TOptionParser::HelpText()
                                              : "tarnwick-cli " TARNWICK_VERSION "\n");
        return 0;
    }
    if (parsed.Action == paError)
        return Fail(kExitUsage, parsed.Error + "\nTry 'tarnwick-cli --help' for more information.");
    TCliOptions options = parsed.Options;
    // Picture mode needs a decoder; a build without TARNWICK_PICTURES rejects it with the usage
    // status before any work.
    if (options.Mode == cmPictures) {
#ifdef TARNWICK_PICTURES
        options.PictureDecoder = TPictureReader::Shared();
#else
        return Fail(kExitUsage, "this build reads no pictures: --mode pictures is not available");
#endif
    }
    // Acting runs come first, then a catalogue file, then the search; each path calls
    // InitEnvStrings before its work.
    if (options.Acting()) {
        InitEnvStrings();
        return TActionRun(options).Run();
    }
    if (!options.CatalogueFile.empty()) {
        InitEnvStrings();
        return WriteCatalogue(options);
    }
    TOutputTarget output(options.OutputFile);
    if (!output.CanWrite())
        return Fail(kExitFailure, output.Error());

    InitEnvStrings();
    TSearchRequest request = options.Request();
    // The catalogue is read before the search, so a bad catalogue file fails before any walk.
    if (!options.MissingFromCatalogue.empty()) {
        TCatalogue catalogue;
        std::string error;
        if (!TCatalogue::ReadFile(options.MissingFromCatalogue, catalogue, error))
            return Fail(kExitFailure, error);
        request.BackupCatalogue = catalogue.Content();
    }
    const TSearchOutcome outcome = TSearchRun(SearchHolper(), isatty(STDERR_FILENO)).Run(request);
    if (!outcome.Started || !SearchHolper().DuplicateResult())
        return Fail(kExitFailure, "the search could not be started");
    // Skipped pictures go to stderr, so they never mix with the report on the output target.
    for (const TSkippedPicture& skipped : SearchHolper().LastStats().SkippedPictures)
        std::cerr << "tarnwick-cli: skipped " << skipped.Path << ": " << SkipText(skipped.Reason)
                  << '\n';
    TResultReport report{*SearchHolper().DuplicateResult(), options.Mode, outcome.FilesCollected,
                         outcome.ElapsedSeconds, outcome.Stopped};
    report.List = request.List;
    if (!output.Open())
        return Fail(kExitFailure, output.Error());
    TResultWriter::Create(options)->Write(output.Stream(), report);
    if (!output.Close())
        return Fail(kExitFailure, output.Error());
    // A stopped search still writes its partial report but exits 130, unlike WriteCatalogue, which
    // writes nothing once stopped.
    return outcome.Stopped ? kExitInterrupted : 0;
}
