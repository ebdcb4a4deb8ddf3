// The command-line parser on any argument vectors: the input holds two, as NUL-separated
// fields with an empty field between them, parsed one after the other, the first one's
// strings freed before the second parse. Nothing may crash, a parse owes nothing to the one
// before it, and what is accepted keeps the promises the scanner relies on. It runs in an
// empty folder of its own, so relative names find nothing; give it corpus paths in full.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/cli/Options.h"
#include "fuzz/FuzzCheck.h"

using namespace pagescour;

namespace {

using Arguments = std::vector<std::string>;

// Up to the next empty field, at most 64 arguments; false for names of devices or kernel
// views, which as a code file would be endless or wait on stdin.
bool TakeArguments(fuzz::InputReader& input, Arguments& arguments) {
  arguments = {"pagescour-cli"};
  while (!input.Empty() && arguments.size() < 64) {
    std::string field = input.Field();
    if (field.empty()) break;
    for (const char* place : {"/dev", "/proc", "/sys"}) {
      if (field.find(place) != std::string::npos) return false;
    }
    arguments.push_back(std::move(field));
  }
  return true;
}

std::variant<cli::Options, cli::UsageError> Parse(Arguments arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return cli::ParseCommandLine(static_cast<int>(arguments.size()), argv.data());
}

void CheckPromises(const std::variant<cli::Options, cli::UsageError>& parsed) {
  const auto* options = std::get_if<cli::Options>(&parsed);
  // --help and --version scan nothing, so they promise nothing about a code or folders.
  if (options && !options->help && !options->version) {
    FUZZ_CHECK(!options->codes.empty());
    for (const std::string& code : options->codes) FUZZ_CHECK(!code.empty());
    FUZZ_CHECK(options->allDrives == options->folders.empty());
    for (const std::string& folder : options->folders) FUZZ_CHECK(folder.starts_with('/'));
  } else if (const auto* error = std::get_if<cli::UsageError>(&parsed)) {
    FUZZ_CHECK(!error->message.empty());
  }
}

std::string workingFolder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workingFolder = (std::filesystem::temp_directory_path() / "pagescour-fuzz-XXXXXX").string();
  if (::mkdtemp(workingFolder.data()) == nullptr || ::chdir(workingFolder.c_str()) != 0) {
    std::abort();
  }
  // The parser only reads: the folder stays empty and goes when the run ends.
  std::atexit([] { ::rmdir(workingFolder.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  Arguments first, second;
  if (!TakeArguments(input, first) || !TakeArguments(input, second)) return -1;
  CheckPromises(Parse(std::move(first)));
  CheckPromises(Parse(std::move(second)));

  const auto again = Parse({"pagescour-cli", "-qc", "x", "/"});
  const auto* options = std::get_if<cli::Options>(&again);
  FUZZ_CHECK(options && options->quiet && options->codes == std::vector<std::string>{"x"} &&
             options->folders.size() == 1);
  return 0;
}
