/*
 * Turns argv into an Options value or a UsageError holding the message to show. ParseCommandLine
 * sets flags and collects code arguments in one pass; Complete then reads the codes, rejects
 * options that conflict and checks the folders, so the disk is consulted only after the options
 * have parsed. The first error found ends the work. getopt keeps its position in global variables,
 * so two parses must not run at the same time.
 */
#include "app/cli/Options.h"

#include <getopt.h>

#include <optional>

#include "app/cli/Records.h"
#include "app/cli/System.h"

namespace pagescour::cli {
namespace {

// Numbering starts at 256, above every character value, so a long-only option cannot collide with
// a short option's letter in the parsing switch.
enum LongOnly { AllDrives = 256, Version, Every, Json, Restore, Force, Watch };

// With a null third field, getopt_long returns the fourth, so -b and --backup reach the same case.
// It also accepts unambiguous prefixes, such as --w for --watch, so adding a name can break an
// abbreviation that worked before. The last entry marks the end of the table and must stay last.
const option LongOptions[] = {
    {"backup", no_argument, nullptr, 'b'},        {"dry-run", no_argument, nullptr, 'n'},
    {"quiet", no_argument, nullptr, 'q'},         {"null", no_argument, nullptr, '0'},
    {"code", required_argument, nullptr, 'c'},    {"code-file", required_argument, nullptr, 'f'},
    {"threads", required_argument, nullptr, 'j'}, {"all-drives", no_argument, nullptr, AllDrives},
    {"every", no_argument, nullptr, Every},       {"json", no_argument, nullptr, Json},
    {"restore", no_argument, nullptr, Restore},   {"force", no_argument, nullptr, Force},
    {"watch", no_argument, nullptr, Watch},       {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, Version},   {nullptr, 0, nullptr, 0},
};

// The option getopt stumbled on: a short one by its letter (it may stand among others, as in
// -bx), a long one as written.
std::string OptionName(int letter, const std::string& argument) {
  // An argument such as --color=red is shown as --color. Without an equals sign find returns npos,
  // and substr then keeps the whole argument.
  if (argument.starts_with("--") || letter == 0) return argument.substr(0, argument.find('='));
  return std::string{'-', static_cast<char>(letter)};
}

// How line records show a path's bytes, in the words of --help.
const char* EscapeHelp(Backslash backslash) {
  // Where a name may contain a backslash it has to be doubled, or a name holding a backslash
  // followed by t would look the same as one holding a tab.
  if (backslash == Backslash::InNames) {
    return "路径中的反斜杠写作 \\\\，制表符、换行、回车写作 \\t、\\n、\\r，其他小于 0x20 的\n"
           "字节和 0x7F 写作 \\xHH（两位小写十六进制）；其余字节原样输出。\n";
  }
  return "路径中的制表符、换行、回车写作 \\t、\\n、\\r，其他小于 0x20 的字节和 0x7F 写作\n"
         "\\xHH（两位小写十六进制）；反斜杠是路径分隔符，和其余字节一样原样输出。\n";
}

// More would only cost memory: each thread holds a read buffer of its own.
constexpr std::size_t MaximumThreads = 256;

// Changes threads only on success. Anything but decimal digits is refused, so a sign, a space or
// 0x10 fails, while leading zeros are accepted.
bool ReadThreadCount(const char* text, std::size_t& threads) {
  std::size_t count = 0;
  for (const char* digit = text; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9') return false;
    count = count * 10 + static_cast<std::size_t>(*digit - '0');
    // Tested after every digit, so count cannot overflow however long the text is: 2570 is refused
    // at 257, before its last digit is read.
    if (count > MaximumThreads) return false;
  }
  // Catches empty text as well as 0, since the loop above then leaves count at zero.
  if (count == 0) return false;
  threads = count;
  return true;
}

// A -c CODE or a -f FILE, as given.
struct CodeArgument {
  // Tells how text is meant: a path to read the code from when true, the code itself when false.
  bool isFile = false;
  std::string text;
};

// The code file's bytes into code, or why they cannot be a code.
std::optional<UsageError> ReadCodeFileOrSay(const std::string& path, std::string& code) {
  std::string reason;
  // Escaped for the messages alone; ReadCodeFile needs the raw path, as the escaped form could
  // name another file.
  const std::string shown = EscapedPath(path, PathBackslash());
  switch (ReadCodeFile(path, code, reason)) {
    case CodeFileRead::Read:
      return std::nullopt;
    case CodeFileRead::Unreadable:
      return UsageError{"无法读取代码文件 " + shown + "：" + reason};
    case CodeFileRead::NotAFile:
      return UsageError{"代码文件不是普通文件（管道、设备或文件夹）：" + shown};
    case CodeFileRead::TooLarge:
      // The shift turns bytes into whole MiB: 16777216 would be shown as 16.
      return UsageError{"代码文件超过 " + std::to_string(CodeFileLimit >> 20) + " MiB 的上限：" +
                        shown};
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return std::nullopt;
}

// The codes of the arguments, in their order; a usage error for an empty or unreadable one.
std::variant<std::vector<std::string>, UsageError> ReadCodes(
    const std::vector<CodeArgument>& arguments) {
  std::vector<std::string> codes;
  for (const CodeArgument& argument : arguments) {
    // With several codes, the message says which one it is.
    const std::string which =
        arguments.size() > 1 ? "（第 " + std::to_string(codes.size() + 1) + " 个代码）" : "";
    std::string code = argument.isFile ? std::string() : argument.text;
    if (argument.isFile) {
      if (auto error = ReadCodeFileOrSay(argument.text, code)) return std::move(*error);
    }
    // One check serves literal codes and file contents. Each accepted argument adds exactly one
    // code, so the size plus one is the position of the current argument: an empty second code is
    // reported as number 2.
    if (code.empty()) return UsageError{"要清除的代码为空" + which};
    codes.push_back(std::move(code));
  }
  return codes;
}

// Checks the codes and the folders once the options are read.
std::variant<Options, UsageError> Complete(Options options,
                                           const std::vector<CodeArgument>& codeArguments) {
  // Comes before all other checks, so --help works without a code or a folder and opens no code
  // file.
  if (options.help || options.version) return options;
  if (codeArguments.empty()) return UsageError{"缺少要清除的代码：请给出 -c CODE 或 -f FILE"};
  auto codes = ReadCodes(codeArguments);
  if (auto* error = std::get_if<UsageError>(&codes)) return std::move(*error);
  options.codes = std::move(std::get<std::vector<std::string>>(codes));
  // These checks run after the codes are read, so an unreadable code file is reported ahead of a
  // conflict between options. Only the first conflict is told.
  if (options.json && options.nullRecords) return UsageError{"--json 和 -0 不能一起给出"};
  if (options.force && !options.restore) return UsageError{"--force 只能和 --restore 一起给出"};
  if (options.restore && options.backup) return UsageError{"--restore 不能和 -b 一起给出"};
  if (options.restore && options.watch) return UsageError{"--restore 不能和 --watch 一起给出"};
  // Together with the next check this leaves exactly one source of work: all drives and no
  // folders, or at least one folder without --all-drives.
  if (options.allDrives && !options.folders.empty()) {
    return UsageError{"--all-drives 不能和文件夹一起给出"};
  }
  if (!options.allDrives && options.folders.empty()) {
    return UsageError{"缺少要扫描的文件夹：请给出 FOLDER 或 --all-drives"};
  }
  // Fetched once, so that every folder is resolved against the same starting point.
  const std::string workingFolder = WorkingFolder();
  for (std::string& folder : options.folders) {
    const FolderKind kind = KindOf(folder);
    if (kind == FolderKind::Missing)
      return UsageError{"文件夹不存在：" + EscapedPath(folder, PathBackslash())};
    if (kind == FolderKind::NotAFolder)
      return UsageError{"不是文件夹：" + EscapedPath(folder, PathBackslash())};
    // Done after the checks, so an error shows the folder as the user typed it.
    folder = AbsoluteFolder(folder, workingFolder);
  }
  return options;
}

}  // namespace

// GNU getopt_long may reorder the argv pointers, moving folders behind the options, so a folder
// can stand before -b on the command line. The caller's array must therefore be writable. The
// result holds its own copies of the strings and does not depend on argv afterwards.
std::variant<Options, UsageError> ParseCommandLine(int argc, char** argv) {
  Options options;
  std::vector<CodeArgument> codeArguments;
  opterr = 0;  // our own messages, in the program's language
  // 0, not 1: glibc then forgets where it stood in an earlier call's argv, which may be gone.
  optind = 0;
  // The leading colon in the option string makes a missing argument come back as a colon instead
  // of a question mark, which is what lets the two error cases below differ.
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
      case Every:
        options.every = true;
        break;
      case Json:
        options.json = true;
        break;
      case Restore:
        options.restore = true;
        break;
      case Force:
        options.force = true;
        break;
      case Watch:
        options.watch = true;
        break;
      case 'c':
        // No value is refused here, whereas an empty string is a value: it is collected and
        // refused later by ReadCodes.
        if (const std::optional<std::string> code = CodeFromArgument(optarg)) {
          codeArguments.push_back({false, *code});
        } else {
          return UsageError{"代码中有系统代码页无法表示的字符，请用 -f 从文件逐字节给出"};
        }
        break;
      case 'f':
        // Only the path is noted here. Reading waits until all options are known, so -f with a
        // missing file followed by --help still shows the help.
        codeArguments.push_back({true, optarg});
        break;
      case 'j':
        // A repeated -j replaces the earlier count, unlike -c and -f, which add up.
        if (!ReadThreadCount(optarg, options.threads)) {
          return UsageError{std::string("线程数应为 1 到 ") + std::to_string(MaximumThreads) +
                            " 之间的整数：" + optarg};
        }
        break;
      case ':':
        return UsageError{"选项缺少参数：" + OptionName(optopt, argv[optind - 1])};
      // Also reached when a value is attached to an option that takes none, such as --quiet=1, and
      // for an ambiguous prefix.
      default:
        return UsageError{"无法识别的选项：" + OptionName(optopt, argv[optind - 1])};
    }
  }
  // Whatever is left from optind on is a folder. A double dash ends the options, so a folder whose
  // name begins with a dash can be given after it.
  for (int i = optind; i < argc; ++i) options.folders.emplace_back(argv[i]);
  return Complete(std::move(options), codeArguments);
}

// Three parts depend on the system: where backups go, what --all-drives covers and how paths are
// escaped. The 16 MiB figures are plain text, not derived from CodeFileLimit, so a change of that
// limit has to be repeated here. The first literal is wrapped in std::string because two literals
// cannot be joined with a plus sign.
std::string UsageText() {
  return std::string(
             "用法: pagescour-cli [-b|--backup] [-n|--dry-run] [-q|--quiet] [-0|--null|--json]\n"
             "                    [--every] [-j N] (-c CODE | -f FILE)... (--all-drives | "
             "FOLDER...)\n"
             "       pagescour-cli --watch [-b] [-q] [-0|--json] [--every] [-j N]\n"
             "                    (-c CODE | -f FILE)... (--all-drives | FOLDER...)\n"
             "       pagescour-cli --restore [-n] [-q] [--force] [-0|--json] [--every]\n"
             "                    (-c CODE | -f FILE)... (--all-drives | FOLDER...)\n"
             "从网页文件中清除注入的代码：每个感染文件中每个代码的第一处被删除。\n"
             "\n"
             "  -c, --code CODE        要清除的代码，按原样使用\n"
             "  -f, --code-file FILE   从文件逐字节读取要清除的代码（可以跨行）；FILE 须是\n"
             "                         普通文件，至多 16 MiB\n"
             "                         -c 和 -f 可以给出多次、任意混合，每次是一个代码，\n"
             "                         按命令行顺序编号为 1、2、…；含有其中任一代码的网页\n"
             "                         即为感染，清除时删除它含有的每个代码的第一处，\n"
             "                         重叠的部分合并删除\n"
             "      --every            删除每个代码的每一处，而不只是第一处：同一个代码从左到右\n"
             "                         取，与它已取的一处重叠的跳过；不同代码的各处互不排除，\n"
             "                         重叠时合并删除\n"
             "  -b, --backup           清除前把原文件备份到 ") +
         BackupRootHelp() +
         "\n"
         "  -n, --dry-run          只检查每个文件，不做任何修改\n"
         "  -q, --quiet            不显示进度\n"
         "  -0, --null             结果记录以 NUL 结尾，供脚本使用（见下）\n"
         "      --json             结果以 JSON Lines 输出，供脚本使用（见下）\n"
         "      --restore          把用 -b 做的备份放回文件夹下的网页（--all-drives：所有备份），\n"
         "                         撤销同样的 -c/-f/--every 所做的清除\n"
         "      --force            和 --restore 一起：清除后又被改动过的网页也放回备份\n"
         "      --watch            扫描之后继续监视这些文件夹：其下每个写完关闭、新建、改名或\n"
         "                         移入的网页立即检查，感染的照样清除，每次清除即时输出一条\n"
         "                         记录（--json 时另有 \"time\"，UTC 时间），直到被 SIGTERM、\n"
         "                         SIGINT 或 SIGHUP 停止；监视的文件夹全部被删除或替换时\n"
         "                         退出状态为 1\n"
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
         "用 --json 时每个感染文件输出一行 JSON：\n"
         "  {\"path\": 路径, \"outcome\": \"cleaned\"|\"failed\"|\"infected\", \"codes\": "
         "[代码编号...],\n"
         "   \"removed\": [[偏移, 长度]...], \"backup\": 备份路径或 null, \"error\": 原因或 null}\n"
         "removed 是删除（用 -n 时为将要删除）的字节范围，偏移按读到的原文件计；路径不是\n"
         "有效的 UTF-8 时改为 \"path_base64\"（备份路径为 \"backup_base64\"），值为原始字节的\n"
         "base64。最后一行为 {\"summary\": {\"infected\": I, \"cleaned\": C, \"failed\": F}}。\n"
         "--restore：网页与备份清除后的样子逐字节相同时放回备份（恢复成功），与备份相同\n"
         "时不输出，两者都不是（清除后又被改动过）时不动它（恢复失败，原因写到标准错误），\n"
         "除非给出 --force。每个网页一行 \"路径<TAB>恢复成功\"、\"路径<TAB>恢复失败\"，用 -n 时\n"
         "为 \"路径<TAB>可恢复\"；最后一行为 \"恢复：R 失败：F\"（--json：outcome 为 "
         "\"restored\"、\n"
         "\"restore_failed\" 或 \"restorable\"，codes 和 removed 是被撤销的清除，最后一行为\n"
         "{\"summary\": {\"restored\": R, \"failed\": F}}）。备份留在原处。\n"
         "退出状态：0 所有文件都无感染或已清除；1 有清除失败，或有文件夹、网页无法\n"
         "读取（扫描不完整），或结果无法写出；2 用法错误、代码为空或无法读取、代码文件\n"
         "不是普通文件或超过 16 MiB、文件夹不存在（这时不扫描）；\n"
         "129、130、143 被 SIGHUP、SIGINT（Ctrl-C）、SIGTERM 停止（仍打印计数）。\n";
}

}  // namespace pagescour::cli
