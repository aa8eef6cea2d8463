/*
 * Parses the converter's arguments into a CommandLine. Options set fields of its settings, each
 * value checked against a fixed list or a numeric range. The first problem turns the action into
 * Usage, with an error that names the option. Parser walks args_ once; next_ is the read position
 * that Parse and Value share, so an option's separate value is consumed before the next argument
 * is examined. The audio bit rate is resolved only after every argument, because the rates allowed
 * depend on --mono, which may come later.
 */
#include "converter/cli/command_options.h"

#include <cstdint>
#include <optional>

#include "converter/audio/audio_export_settings.h"

namespace reelpack {
namespace {

// One accepted value of a list option and the setting it stands for.
struct Choice {
  const char* text;
  std::int32_t value;
};

// Each value is its setting's index, in the order listed: --size 640x480 sets sizeIndex 1.
constexpr Choice kFrameRates[] = {{"standard", 0}, {"full", 1}, {"minimum", 2}};
constexpr Choice kSizes[] = {{"320x240", 0}, {"640x480", 1}};
constexpr Choice kSampleRates[] = {{"22050", 0}, {"44100", 1}};
constexpr Choice kEncoders[] = {{"mp3", 0}, {"ogg", 1}};

// Joins the accepted texts for error messages: kSizes gives "320x240, 640x480".
template <std::size_t N>
std::string Listed(const Choice (&choices)[N]) {
  std::string text;
  for (const Choice& choice : choices) text += (text.empty() ? "" : ", ") + std::string(choice.text);
  return text;
}

template <std::size_t N>
std::optional<std::int32_t> Chosen(const Choice (&choices)[N], const std::string& value) {
  for (const Choice& choice : choices) {
    if (value == choice.text) return choice.value;
  }
  return std::nullopt;
}

// A plain decimal number without sign or spaces.
std::optional<std::uint32_t> Decimal(const std::string& text, std::uint32_t limit) {
  // Nine digits at most keeps value * 10 within 32 bits before the limit is checked.
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > limit) return std::nullopt;
  return value;
}

std::string QualityList() {
  std::string text;
  // Lists 100 down to 5 in steps of 5, the same 20 values that --quality accepts.
  for (int percent = 100; percent >= 5; percent -= 5) text += (text.empty() ? "" : ", ") + std::to_string(percent);
  return text;
}

std::string BitRateList(bool stereo) {
  std::string text;
  for (std::int32_t index = 0; index < kAudioBitRateItems; ++index) {
    text += (text.empty() ? "" : ", ") + std::to_string(Mp3BitRateKbps(index, stereo));
  }
  return text;
}

// "4.5" (or "4") in tenths of Mbit/s, 20 to 70.
std::optional<std::uint32_t> MaxRate(const std::string& text) {
  // Without a point, substr takes all of text and tenth stays 0: "4" gives 40. With a point,
  // exactly one digit must follow: "4.5" gives 45, "4." and "4.50" are refused, and "7.5" gives
  // 75, which is out of range.
  const std::size_t point = text.find('.');
  std::optional<std::uint32_t> whole = Decimal(text.substr(0, point), 7);
  std::optional<std::uint32_t> tenth = 0;
  if (point != std::string::npos) tenth = text.size() == point + 2 ? Decimal(text.substr(point + 1), 9) : std::nullopt;
  if (!whole || !tenth) return std::nullopt;
  const std::uint32_t setting = *whole * 10 + *tenth;
  if (setting < 20 || setting > 70) return std::nullopt;
  return setting;
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  CommandLine Parse() {
    std::optional<std::uint32_t> audioKbps;
    bool inputsDone = false;
    // Stops as soon as the action is no longer Convert, so no argument after help, version or the
    // first error is looked at.
    for (next_ = 0; next_ < args_.size() && line_.action == CommandLine::Action::Convert;) {
      const std::string arg = args_[next_++];
      // An empty argument, a bare "-", anything not starting with '-', and everything after "--"
      // are taken as the input.
      if (inputsDone || arg.empty() || arg[0] != '-' || arg == "-") {
        TakeInput(arg);
        continue;
      }
      if (arg == "--") {
        inputsDone = true;
        continue;
      }
      const std::size_t equals = arg.find('=');
      name_ = arg.substr(0, equals);
      // For --name=value the value stays inline, and Value returns it instead of reading the next
      // argument.
      inlineValue_ = equals == std::string::npos ? std::nullopt : std::optional(arg.substr(equals + 1));
      if (name_ == "-h" || name_ == "--help") {
        line_.action = CommandLine::Action::Help;
      } else if (name_ == "--version") {
        line_.action = CommandLine::Action::Version;
      } else if (name_ == "-q" || name_ == "--quiet") {
        line_.quiet = true;
      } else if (name_ == "--mono") {
        line_.settings.stereo = 0;
      } else if (name_ == "-o" || name_ == "--output-dir") {
        if (auto value = Value()) line_.outputDir = *value;
      } else if (name_ == "--frame-rate") {
        ListValue(kFrameRates, &line_.settings.frameRateMode);
      } else if (name_ == "--size") {
        ListValue(kSizes, &line_.settings.sizeIndex);
      } else if (name_ == "--sample-rate") {
        ListValue(kSampleRates, &line_.settings.sampleRateIndex);
      } else if (name_ == "--encoder") {
        ListValue(kEncoders, &line_.settings.encoder);
      } else if (name_ == "--quality") {
        if (auto value = Value()) {
          const std::optional<std::uint32_t> percent = Decimal(*value, 100);
          // The percent must be a multiple of 5 from 5 to 100. The setting counts steps down from
          // 100: 60 gives (100 - 60) / 5 = 8, 100 gives 0 and 5 gives 19.
          if (!percent || *percent < 5 || *percent % 5 != 0) {
            Refuse("'" + *value + "' is not one of " + QualityList());
          } else {
            line_.settings.quality = static_cast<std::int32_t>((100 - *percent) / 5);
          }
        }
      } else if (name_ == "--max-rate") {
        if (auto value = Value()) {
          const std::optional<std::uint32_t> setting = MaxRate(*value);
          if (!setting) {
            Refuse("'" + *value + "' is not a rate from 2.0 to 7.0 Mbit/s in steps of 0.1");
          } else {
            line_.settings.maxRateSetting = *setting;
          }
        }
      } else if (name_ == "--audio-bitrate") {
        if (auto value = Value()) {
          // Only parsed here and matched to the list after all arguments, since --mono may follow;
          // a repeated option replaces the earlier value, and the text is kept for the later
          // message.
          audioKbps = Decimal(*value, 1000);
          if (!audioKbps) Refuse("'" + *value + "' is not a number of kbit/s");
          audioText_ = *value;
        }
      } else if (name_ == "-j" || name_ == "--threads") {
        if (auto value = Value()) {
          const std::optional<std::uint32_t> threads = Decimal(*value, 256);
          if (!threads) {
            Refuse("'" + *value + "' is not a number of threads from 0 (all) to 256");
          } else {
            line_.settings.threads = static_cast<std::int32_t>(*threads);
          }
        }
      } else {
        line_.action = CommandLine::Action::Usage;
        line_.error = "unknown option '" + arg + "'";
      }
      // An inline value for an option that never called Value, like --mono=1, is refused. The
      // check is skipped once another error is set, so the first message stays.
      if (line_.action == CommandLine::Action::Convert && inlineValue_ && !valueTaken_) {
        Refuse("takes no value");
      }
      // Reset for each argument, since Value sets it per option.
      valueTaken_ = false;
    }
    if (line_.action != CommandLine::Action::Convert) return line_;
    // Runs only when no error has been found so far, and may itself set one.
    if (audioKbps) ResolveAudioBitRate(*audioKbps);
    // The missing-input check comes last, so any earlier error keeps its own message.
    if (line_.action == CommandLine::Action::Convert && line_.input.empty()) {
      line_.action = CommandLine::Action::Usage;
      line_.error = "no input file given";
    }
    return line_;
  }

 private:
  void Refuse(const std::string& why) {
    line_.action = CommandLine::Action::Usage;
    // Names the option as written before any '=': "--size: '800x600' is not one of 320x240,
    // 640x480".
    line_.error = name_ + ": " + why;
  }

  std::optional<std::string> Value() {
    // Marked before any return, so Parse can tell an option that read its value from one given a
    // value it never reads.
    valueTaken_ = true;
    if (inlineValue_) return inlineValue_;
    if (next_ >= args_.size()) {
      Refuse("needs a value");
      return std::nullopt;
    }
    // A separate value is the next argument whatever it looks like, so in "-o -q" the folder is
    // "-q".
    return args_[next_++];
  }

  template <std::size_t N>
  void ListValue(const Choice (&choices)[N], std::int32_t* setting) {
    const std::optional<std::string> value = Value();
    if (!value) return;
    const std::optional<std::int32_t> chosen = Chosen(choices, *value);
    // A refused value leaves the setting as it was.
    if (!chosen) return Refuse("'" + *value + "' is not one of " + Listed(choices));
    *setting = *chosen;
  }

  void TakeInput(const std::string& arg) {
    // A second input is a usage error that quotes both.
    if (!line_.input.empty()) {
      line_.action = CommandLine::Action::Usage;
      line_.error = "one input file at a time ('" + line_.input + "' and '" + arg + "')";
      return;
    }
    line_.input = arg;
  }

  // The list item of that rate for the channels chosen.
  void ResolveAudioBitRate(std::uint32_t kbps) {
    // Stereo is read after all options, so --mono anywhere on the line changes which list the rate
    // is checked against.
    const bool stereo = line_.settings.stereo != 0;
    for (std::int32_t index = 0; index < kAudioBitRateItems; ++index) {
      if (Mp3BitRateKbps(index, stereo) == kbps) {
        line_.settings.audioBitRateIndex = index;
        return;
      }
    }
    // name_ is set again because the loop left it at the last option parsed.
    name_ = "--audio-bitrate";
    Refuse("'" + audioText_ + "' is not one of " + BitRateList(stereo) + (stereo ? " (stereo)" : " (with --mono)"));
  }

  const std::vector<std::string>& args_;
  std::size_t next_ = 0;
  CommandLine line_;
  std::string name_;
  std::optional<std::string> inlineValue_;
  bool valueTaken_ = false;
  std::string audioText_;
};

}  // namespace

// A fresh Parser per call; it holds a reference to args only for the length of this call.
CommandLine ParseCommandLine(const std::vector<std::string>& args) { return Parser(args).Parse(); }

// The quality and bit-rate lists come from the same functions the parser's messages use, so the
// help shows exactly what is accepted.
std::string CommandHelpText() {
  // clang-format off
  return "Usage: reelpack [OPTIONS] INPUT\n"
         "Converts an MPEG-1 system stream (.mpg, .mpeg, .mp2, .dat, .dah) into a movie INPUT.rzm2\n"
         "and its sound track INPUT.mp3 or INPUT.ogg, replacing files of those names.\n"
         "\n"
         "Options:\n"
         "  -o, --output-dir DIR     folder for the outputs (default: the current folder)\n"
         "      --frame-rate MODE    standard (every second frame of a source of 14 fps or more:\n"
         "                           29.97 fps gives 14.99, 59.94 gives 29.97), full (every frame),\n"
         "                           minimum (every third frame of a source of 9 fps or more: 29.97\n"
         "                           gives 9.99, 59.94 gives 19.98) (default: standard)\n"
         "      --size WxH           320x240 or 640x480 (default: 320x240); novel_ce5 and novel_ce4\n"
         "                           play both (320x240 doubled), novel_ce3 plays 320x240 only\n"
         "      --quality PERCENT    base picture quality: " + QualityList() + "\n"
         "                           (default: 60)\n"
         "      --max-rate MBIT      maximum video bit rate, 2.0 to 7.0 Mbit/s in steps of 0.1\n"
         "                           (default: 4.5)\n"
         "      --audio-bitrate KBIT sound bit rate: " + BitRateList(true) + "\n"
         "                           with --mono: " + BitRateList(false) + "\n"
         "                           (default: 64, or 32 with --mono)\n"
         "      --sample-rate HZ     22050 or 44100 (default: 22050)\n"
         "      --mono               one sound channel (default: stereo)\n"
         "      --encoder KIND       mp3 or ogg (default: mp3)\n"
         "  -j, --threads N          threads decoding and coding frames, 0 for all hardware threads\n"
         "                           (default: 0)\n"
         "  -q, --quiet              no progress and no list of the files written\n"
         "  -h, --help               this text\n"
         "      --version            the program's version\n"
         "\n"
         "Exit status: 0 the movie is written (with its sound track, or the source has no sound);\n"
         "1 the conversion failed and nothing was written; 2 a usage error; 3 the movie is written\n"
         "but its sound track failed; 130 or 143 stopped by SIGINT or SIGTERM (nothing written).\n";
  // clang-format on
}

std::string CommandVersionText() { return "reelpack ver1.03 (Linux)\n"; }

}  // namespace reelpack
