/*
 * Turns a command's words into flag values, set in place on the command's flags, plus the
 * positional arguments. Parser reads the words once: "--" ends flag reading, a word starting with
 * "--" is a long flag, any other word longer than "-" that starts with "-" is a group of
 * shorthands, and everything else is positional. FlagSet looks names up in the command's flags
 * first and then in its own copy of the help flag. The first error stops the parse, and a flag
 * left without a value at the end of the input is reported in needsValue. takesNextArg reuses
 * FlagSet and readShort to tell routing which words are flag values without setting anything.
 */
#include <fmt/format.h>

#include "cli/internal/command/internal.h"

namespace command::detail {

namespace {

// The flags a command accepts: its own and the help flag.
class FlagSet {
 public:
  // help_ is a copy owned by this set: "--help" sets only the copy, which helpRequested then
  // reads, while the command's own flags are changed in place.
  explicit FlagSet(Command& cmd) : cmd_(cmd), help_(helpFlag(cmd)) {}

  Flag* byName(const std::string& name) {
    if (Flag* flag = cmd_.findFlag(name)) {
      return flag;
    }
    // The command's own flags are searched first, so one of them with the help flag's name is the
    // one that gets set.
    return name == help_.name ? &help_ : nullptr;
  }
  Flag* byShorthand(char c) {
    if (Flag* flag = cmd_.findShorthand(c)) {
      return flag;
    }
    // The c != 0 test keeps a zero byte from matching a help flag that has no shorthand.
    return c != 0 && c == help_.shorthand ? &help_ : nullptr;
  }
  bool helpRequested() const { return help_.value == "true"; }

 private:
  Command& cmd_;
  Flag help_;
};

// The first flag of a group of shorthands such as "am" (from "-am") or "pwork".
struct ShortFlag {
  Flag* flag = nullptr;  // nullptr: no such shorthand
  // Attached ("-p=work", "-pwork") or implied (a boolean alone); none: the next word.
  std::optional<std::string> value;
  std::string rest;  // shorthands still to read
};

// Expects a non-empty group (both callers loop only while it is non-empty). With -a boolean and -p
// a string: "am" gives a, "true", rest "m"; "pwork" gives p, "work"; "p=work" gives "work"; "p"
// alone gives no value, so the next word is taken.
ShortFlag readShort(FlagSet& flags, const std::string& shorts) {
  ShortFlag s;
  s.flag = flags.byShorthand(shorts[0]);
  if (!s.flag) {
    return s;
  }
  // The "=" form is checked before the flag's kind, so "-v=false" can turn a boolean off; it ends
  // the group.
  if (shorts.size() >= 2 && shorts[1] == '=') {
    s.value = shorts.substr(2);
  } else if (s.flag->kind == FlagKind::Bool) {
    s.value = "true";
    s.rest = shorts.substr(1);
  } else if (shorts.size() > 1) {
    // A value-taking flag consumes the rest of the group as its value, leaving nothing to read as
    // shorthands.
    s.value = shorts.substr(1);
  }
  return s;
}

bool isFlagWord(const std::string& arg) {
  // A lone "-" is not a flag word and ends up among the positional arguments.
  return arg.size() > 1 && arg[0] == '-';
}

std::optional<bool> parseBool(const std::string& text) {
  // These spellings are the only ones accepted; any other text, including an empty one, makes
  // setValue report "not a boolean".
  for (const char* yes : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == yes) {
      return true;
    }
  }
  for (const char* no : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == no) {
      return false;
    }
  }
  return std::nullopt;
}

std::string invalidArgument(const Flag& flag, const std::string& value, std::string_view why) {
  // The flag is named as it is declared: "-o, --output" with a shorthand, "--output" without.
  const std::string name =
      flag.shorthand ? fmt::format("-{}, --{}", flag.shorthand, flag.name) : "--" + flag.name;
  return fmt::format("invalid argument {} for {} flag: {}", quote(value), quote(name), why);
}

std::optional<std::string> setValue(Flag& flag, const std::string& value) {
  switch (flag.kind) {
    case FlagKind::String:
      // A string flag given more than once keeps the last value.
      flag.value = value;
      break;
    case FlagKind::Bool: {
      auto on = parseBool(value);
      if (!on) {
        return invalidArgument(flag, value, "not a boolean");
      }
      // Booleans are stored as "true" or "false" whatever the spelling, the form helpRequested
      // compares with.
      flag.value = *on ? "true" : "false";
      break;
    }
    case FlagKind::StringList: {
      auto items = splitCSV(value);
      if (!items) {
        return invalidArgument(flag, value, "not valid comma-separated values");
      }
      // Items are appended, so "--tag a --tag b,c" gives a, b, c.
      flag.values.insert(flag.values.end(), items->begin(), items->end());
      break;
    }
  }
  // changed is set only once a value has been accepted.
  flag.changed = true;
  return std::nullopt;
}

class Parser {
 public:
  Parser(Command& cmd, const std::vector<std::string>& args) : flags_(cmd), args_(args) {}

  ParseResult parse() {
    // After the first error the remaining words are left unread.
    while (pos_ < args_.size() && !result_.error) {
      const std::string& arg = args_[pos_++];
      if (arg == "--") {
        result_.terminated = true;
        // Every word after "--" is positional as it stands, even one starting with "-".
        result_.args.insert(result_.args.end(), args_.begin() + pos_, args_.end());
        break;
      }
      if (arg.starts_with("--")) {
        parseLong(arg.substr(2));
      } else if (isFlagWord(arg)) {
        parseShorts(arg.substr(1));
      } else {
        result_.args.push_back(arg);
      }
    }
    // The help flag is read even after an error; execute looks at the error first.
    result_.help = flags_.helpRequested();
    return result_;
  }

 private:
  void parseLong(const std::string& body) {
    const size_t eq = body.find('=');
    const std::string name = body.substr(0, eq);
    // Names that are empty or start with "-" ("--=x", "---x") are rejected as bad syntax before
    // any lookup.
    if (name.empty() || name[0] == '-') {
      return fail("bad flag syntax: --" + body);
    }
    Flag* flag = flags_.byName(name);
    if (!flag) {
      return fail("unknown flag: --" + name);
    }
    std::string value;
    if (eq != std::string::npos) {
      // "--name=" gives an empty value, which a boolean flag then rejects.
      value = body.substr(eq + 1);
    } else if (flag->kind == FlagKind::Bool) {
      value = "true";
    } else if (!nextWord(value)) {
      return fail("flag needs an argument: --" + name, flag);
    }
    set(*flag, value);
  }

  void parseShorts(std::string shorts) {
    while (!shorts.empty() && !result_.error) {
      ShortFlag s = readShort(flags_, shorts);
      if (!s.flag) {
        return fail(fmt::format("unknown shorthand flag: {} in -{}", quoteChar(shorts[0]), shorts));
      }
      std::string value;
      if (s.value) {
        // The attached or implied value from readShort is used; only a value-taking shorthand with
        // nothing after it in the group takes the next word.
        value = *s.value;
      } else if (!nextWord(value)) {
        return fail(fmt::format("flag needs an argument: {} in -{}", quoteChar(shorts[0]), shorts),
                    s.flag);
      }
      set(*s.flag, value);
      // After a value-taking shorthand rest is empty, so the loop ends; after a boolean it moves
      // on to the next shorthand.
      shorts = s.rest;
    }
  }

  bool nextWord(std::string& word) {
    // Running out of words is what yields "flag needs an argument" together with needsValue.
    if (pos_ >= args_.size()) {
      return false;
    }
    word = args_[pos_++];
    return true;
  }

  void set(Flag& flag, const std::string& value) {
    if (auto error = setValue(flag, value)) {
      fail(*error);
    }
  }

  // needsValue stays null for every failure but a missing value.
  void fail(std::string message, Flag* needsValue = nullptr) {
    result_.error = std::move(message);
    result_.needsValue = needsValue;
  }

  FlagSet flags_;
  // Only a reference: the Parser must not outlive the words it was given, which parseFlags ensures
  // by parsing at once.
  const std::vector<std::string>& args_;
  size_t pos_ = 0;
  ParseResult result_;
};

}  // namespace

ParseResult parseFlags(Command& cmd, const std::vector<std::string>& args) {
  return Parser(cmd, args).parse();
}

// True only when the word ends with a non-boolean flag of the command that has no value attached:
// with -v boolean and -o a string, "--output" and "-vo" give true, while "--output=x", "-ox", "-v"
// and unknown flags give false.
bool takesNextArg(Command& cmd, const std::string& arg) {
  FlagSet flags(cmd);
  if (arg.starts_with("--")) {
    if (arg.find('=') != std::string::npos) {
      return false;
    }
    const Flag* flag = flags.byName(arg.substr(2));
    // An unknown long flag gives false, so routing does not swallow the word after it.
    return flag && flag->kind != FlagKind::Bool;
  }
  if (!isFlagWord(arg)) {
    return false;
  }
  for (std::string shorts = arg.substr(1); !shorts.empty();) {
    ShortFlag s = readShort(flags, shorts);
    if (!s.flag) {
      return false;
    }
    if (!s.value) {
      return true;
    }
    shorts = s.rest;
  }
  return false;
}

}  // namespace command::detail
