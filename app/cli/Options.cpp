#include "app/cli/Options.h"

#include <getopt.h>

#include "app/cli/Records.h"
#include "app/cli/System.h"

namespace pagescour::cli {
namespace {

enum LongOnly { AllDrives = 256, Version };

const option LongOptions[] = {
    {"backup", no_argument, nullptr, 'b'},
    {"dry-run", no_argument, nullptr, 'n'},
    {"quiet", no_argument, nullptr, 'q'},
    {"null", no_argument, nullptr, '0'},
    {"code", required_argument, nullptr, 'c'},
    {"code-file", required_argument, nullptr, 'f'},
    {"threads", required_argument, nullptr, 'j'},
    {"all-drives", no_argument, nullptr, AllDrives},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, Version},
    {nullptr, 0, nullptr, 0},
};

// The option getopt stumbled on: a short one by its letter (it may stand among others, as in
// -bx), a long one as written.
std::string OptionName(int letter, const std::string& argument) {
  if (argument.starts_with("--") || letter == 0) return argument.substr(0, argument.find('='));
  return std::string{'-', static_cast<char>(letter)};
}

// How line records show a path's bytes, in the words of --help.
const char* EscapeHelp(Backslash backslash) {
  if (backslash == Backslash::InNames) {
    return "路径中的反斜杠写作 \\\\，制表符、换行、回车写作 \\t、\\n、\\r，其他小于 0x20 的\n"
           "字节和 0x7F 写作 \\xHH（两位小写十六进制）；其余字节原样输出。\n";
  }
  return "路径中的制表符、换行、回车写作 \\t、\\n、\\r，其他小于 0x20 的字节和 0x7F 写作\n"
         "\\xHH（两位小写十六进制）；反斜杠是路径分隔符，和其余字节一样原样输出。\n";
}

// More would only cost memory: each thread holds a read buffer of its own.
constexpr std::size_t MaximumThreads = 256;

bool ReadThreadCount(const char* text, std::size_t& threads) {
  std::size_t count = 0;
  for (const char* digit = text; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9') return false;
    count = count * 10 + static_cast<std::size_t>(*digit - '0');
    if (count > MaximumThreads) return false;
  }
  if (count == 0) return false;
  threads = count;
  return true;
}

// Checks the code and the folders once the options are read.
std::variant<Options, UsageError> Complete(Options options, bool hasCode, const char* codeFile) {
  if (options.help || options.version) return options;
  if (!hasCode) return UsageError{"缺少要清除的代码：请给出 -c CODE 或 -f FILE"};
  std::string error;
  if (codeFile && !ReadCodeFile(codeFile, options.code, error)) {
    return UsageError{std::string("无法读取代码文件 ") + codeFile + "：" + error};
  }
  if (options.code.empty()) return UsageError{"要清除的代码为空"};
  if (options.allDrives && !options.folders.empty()) {
    return UsageError{"--all-drives 不能和文件夹一起给出"};
  }
  if (!options.allDrives && options.folders.empty()) {
    return UsageError{"缺少要扫描的文件夹：请给出 FOLDER 或 --all-drives"};
  }
  const std::string workingFolder = WorkingFolder();
  for (std::string& folder : options.folders) {
    const FolderKind kind = KindOf(folder);
    if (kind == FolderKind::Missing)
      return UsageError{"文件夹不存在：" + EscapedPath(folder, PathBackslash())};
    if (kind == FolderKind::NotAFolder)
      return UsageError{"不是文件夹：" + EscapedPath(folder, PathBackslash())};
    folder = AbsoluteFolder(folder, workingFolder);
  }
  return options;
}

}  // namespace

std::variant<Options, UsageError> ParseCommandLine(int argc, char** argv) {
  Options options;
  const char* codeFile = nullptr;
  int codes = 0;
  opterr = 0;  // our own messages, in the program's language
  // 0, not 1: glibc then forgets where it stood in an earlier call's argv, which may be gone.
  optind = 0;
  for (int option;
       (option = getopt_long(argc, argv, ":bnq0c:f:j:h", LongOptions, nullptr)) != -1;) {
    switch (option) {
      case 'b':
        options.backup = true;
        break;
      case 'n':
        options.dryRun = true;
        break;
      case 'q':
        options.quiet = true;
        break;
      case '0':
        options.nullRecords = true;
        break;
      case 'h':
        options.help = true;
        break;
      case Version:
        options.version = true;
        break;
      case AllDrives:
        options.allDrives = true;
        break;
      case 'c':
        options.code = optarg;
        ++codes;
        break;
      case 'f':
        codeFile = optarg;
        ++codes;
        break;
      case 'j':
        if (!ReadThreadCount(optarg, options.threads)) {
          return UsageError{std::string("线程数应为 1 到 ") + std::to_string(MaximumThreads) +
                            " 之间的整数：" + optarg};
        }
        break;
      case ':':
        return UsageError{"选项缺少参数：" + OptionName(optopt, argv[optind - 1])};
      default:
        return UsageError{"无法识别的选项：" + OptionName(optopt, argv[optind - 1])};
    }
  }
  if (codes > 1) return UsageError{"-c 和 -f 只能给出一个，且只能一次"};
  for (int i = optind; i < argc; ++i) options.folders.emplace_back(argv[i]);
  return Complete(std::move(options), codes == 1, codeFile);
}

std::string UsageText() {
  return std::string(
             "用法: pagescour-cli [-b|--backup] [-n|--dry-run] [-q|--quiet] [-0|--null]\n"
             "                    [-j N] (-c CODE | -f FILE) (--all-drives | FOLDER...)\n"
             "从网页文件中清除注入的代码：每个感染文件中第一处代码被删除。\n"
             "\n"
             "  -c, --code CODE        要清除的代码，按原样使用\n"
             "  -f, --code-file FILE   从文件逐字节读取要清除的代码（可以跨行）\n"
             "  -b, --backup           清除前把原文件备份到 ") +
         BackupRootHelp() +
         "\n"
         "  -n, --dry-run          只检查每个文件，不做任何修改\n"
         "  -q, --quiet            不显示进度\n"
         "  -0, --null             结果记录以 NUL 结尾，供脚本使用（见下）\n"
         "  -j, --threads N        用 N 个线程检查网页（默认：每个处理器核心一个）；\n"
         "                         结果的顺序与单线程相同，-j 1 只用一个线程\n"
         "      --all-drives       " +
         AllDrivesHelp() +
         "\n"
         "  -h, --help             显示本帮助\n"
         "      --version          显示版本\n"
         "\n"
         "标准输出：每个感染文件一行，\"路径<TAB>清除成功\"、\"路径<TAB>清除失败\"，\n"
         "用 -n 时为 \"路径<TAB>感染\"；最后一行为 \"感染：I 清除：C 失败：F\"。\n" +
         EscapeHelp(PathBackslash()) +
         "用 -0 时每个感染文件输出 \"路径<NUL>结果<NUL>\"，路径为原始字节、不转义，\n"
         "结果为 清除成功、清除失败 或 感染；标准输出只有这些记录，计数行改写到标准错误。\n"
         "无法读取的文件夹和网页、失败的清除和备份、有其他硬链接的网页等在标准错误\n"
         "上各占一行：\"pagescour-cli: 事件：路径：原因\"，路径和记录一样转义；-q 不影响。\n"
         "退出状态：0 所有文件都无感染或已清除；1 有清除失败，或有文件夹、网页无法\n"
         "读取（扫描不完整），或结果无法写出；2 用法错误、代码为空或无法读取、文件夹\n"
         "不存在（这时不扫描）；\n"
         "129、130、143 被 SIGHUP、SIGINT（Ctrl-C）、SIGTERM 停止（仍打印计数）。\n";
}

}  // namespace pagescour::cli
