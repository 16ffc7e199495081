/* What the help, --help and the manual page say each key does, read from
   their words as the player reads them and checked against the bindings the
   game makes: the key tables, the keys standing in for the console's
   buttons, the console's combinations. A key named for something it does
   not do, or bound to nothing, fails; so do words this test cannot read as
   an action (the vocabulary below then wants the new words). */
#include <cctype>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "boxfile_support.h"
#include "desktop.h"
#include "gp2xkeyboard.h"
#include "gp2xstick.h"
#include "history.h"
#include "input_support.h"
#include "keep.h"
#include "toolbar.h"
#include "tools.h"

#ifndef TUMBLEGRIT_MANUAL
#error "TUMBLEGRIT_MANUAL must name the manual page's source"
#endif

namespace {

/* ---- reading words ---- */

std::string lower(std::string text) {
  for (char &c : text)
    c = (char)tolower((unsigned char)c);
  return text;
}

std::string trim(const std::string &text) {
  const size_t first = text.find_first_not_of(" \t\n.;");
  const size_t last = text.find_last_not_of(" \t\n.;");
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

/* `text` cut at each of `separators` outside brackets. */
std::vector<std::string> split_outside_brackets(const std::string &text,
                                                const std::vector<std::string> &separators) {
  std::vector<std::string> parts;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); i++) {
    depth += text[i] == '(' ? 1 : text[i] == ')' ? -1 : 0;
    if (depth)
      continue;
    for (const std::string &s : separators)
      if (text.compare(i, s.size(), s) == 0) {
        parts.push_back(text.substr(start, i - start));
        start = i + s.size();
        i = start - 1;
        break;
      }
  }
  parts.push_back(text.substr(start));
  return parts;
}

std::string without_brackets(const std::string &text) {
  std::string out;
  int depth = 0;
  for (char c : text) {
    depth += c == '(' ? 1 : 0;
    if (!depth)
      out += c;
    depth -= c == ')' && depth ? 1 : 0;
  }
  return out;
}

/* ---- keys by their names ---- */

/* A key as the words name it: its value, with Ctrl (and Shift) held. */
struct key_ref_t {
  std::string name;
  int sym;
  bool ctrl, shift;
};

/* The keys standing in for the stick's eight directions. */
const std::vector<int> keypad_directions = {KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                            KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
const std::vector<int> arrow_keys = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};

/* The keys `name` names into `keys`; false when it names none. The mouse's
   buttons are names too, of nothing a key table binds. */
bool key_names(const std::string &written, std::vector<key_ref_t> *keys) {
  const std::string name = trim(written);
  const auto add = [&](const std::vector<int> &syms, bool ctrl = false, bool shift = false) {
    for (int sym : syms)
      keys->push_back({name, sym, ctrl, shift});
    return true;
  };
  for (const char *mouse :
       {"mouse", "the left button", "the right button", "the middle one", "the wheel"})
    if (name == mouse)
      return true;
  if (name.size() == 12 && name.rfind("Ctrl+Shift+", 0) == 0 && isupper((unsigned char)name[11]))
    return add({tolower((unsigned char)name[11])}, true, true);
  if (name.size() == 6 && name.rfind("Ctrl+", 0) == 0 && isupper((unsigned char)name[5]))
    return add({tolower((unsigned char)name[5])}, true);
  if (name.size() == 1 && (islower((unsigned char)name[0]) || isdigit((unsigned char)name[0])))
    return add({name[0]});
  static const struct {
    const char *name;
    std::vector<int> syms;
  } named[] = {
      {"Space", {SDLK_SPACE}},
      {"Return", {SDLK_RETURN}},
      {"Esc", {SDLK_ESCAPE}},
      {"Escape", {SDLK_ESCAPE}},
      {"F1", {KEY_F1}},
      {"F11", {KEY_F11}},
      {"?", {SDLK_QUESTION}},
      {"/", {SDLK_SLASH}},
      {"+", {SDLK_PLUS, SDLK_EQUALS}}, /* "+" is "=" shifted */
      {"-", {SDLK_MINUS}},
      {"=", {SDLK_EQUALS}},
      {"Shift", {KEY_LSHIFT, KEY_RSHIFT}},
      {"Ctrl", {KEY_LCTRL, KEY_RCTRL}},
      {"arrows", arrow_keys},
      {"the arrow keys", arrow_keys},
      {"keypad", keypad_directions},
      {"Keypad +", {KEY_KP_PLUS}},
      {"Keypad -", {KEY_KP_MINUS}},
      {"keypad Enter", {KEY_KP_ENTER}},
      {"keypad 5", {KEY_KP5}},
  };
  for (const auto &n : named)
    if (name == n.name)
      return add(n.syms);
  /* "Keypad 8, 7, 4": the keypad's digits */
  if (name.rfind("Keypad ", 0) == 0) {
    std::vector<int> digits;
    for (const std::string &d : split_outside_brackets(name.substr(7), {", "})) {
      if (trim(d).size() != 1 || !isdigit((unsigned char)trim(d)[0]))
        return false;
      digits.push_back(KEY_KP0 + (trim(d)[0] - '0'));
    }
    return add(digits);
  }
  return false;
}

/* Keys named together: one key or several, or digits from `first` to
   `last` ("1 .. 9"). */
struct group_t {
  std::vector<key_ref_t> keys;
  int first = -1, last = -1;
};

/* A group from its words, or false. */
bool group_read(const std::string &written, group_t *group) {
  static const std::regex range("^([0-9]) ?\\.\\.\\.? ?([0-9])$");
  std::smatch m;
  const std::string words = trim(written);
  if (std::regex_match(words, m, range)) {
    group->first = m[1].str()[0] - '0';
    group->last = m[2].str()[0] - '0';
    for (int d = group->first; d <= group->last; d++)
      group->keys.push_back({words, '0' + d, false, false});
    return true;
  }
  return key_names(words, &group->keys);
}

/* ---- the bindings as the player meets them ---- */

/* The action a key runs: through a key table, and for a key standing in
   for a console button, through that button's binding (a combination's
   button runs its own action while A and X are not held). Ctrl+Shift+Z is
   the undo key's redo. */
action_t *key_action(const key_ref_t &key) {
  if (key.ctrl) {
    action_t *action = map_key_control[key.sym];
    return key.shift && action == history_action_undo_key_ptr ? history_action_redo_ptr : action;
  }
  action_t *action = map_key[key.sym];
  for (int button = 0; button < GP2X_BUTTONS; button++)
    if (action == &map_action[button].action) {
      action = map_joybutton[button];
      if (action && action->function == controls_chord_action_function)
        action = ((controls_chord_action_t *)action)->plain;
    }
  return action;
}

/* The console button a key stands in for, or -1. */
int key_button(const key_ref_t &key) {
  if (key.ctrl)
    return -1;
  for (int button = 0; button < GP2X_BUTTONS; button++)
    if (map_key[key.sym] == &map_action[button].action)
      return button;
  return -1;
}

/* What words say an action does: its phrases; the longest phrase found in
   an item of the words names what the item's key does. */
struct phrase_t {
  const char *words;
  std::set<action_t *> actions;
};

std::vector<phrase_t> vocabulary(action_t *fullscreen) {
  action_t *const move[] = {stick_action_motion_ptr, &gp2x_keyboard_arrows_action};
  const std::set<action_t *> moves(std::begin(move), std::end(move));
  return {
      {"next", {pen_action_paint_element_cycle_forward_ptr}},
      {"next element", {pen_action_paint_element_cycle_forward_ptr}},
      {"next paint element", {pen_action_paint_element_cycle_forward_ptr}},
      {"previous", {pen_action_paint_element_cycle_backward_ptr}},
      {"previous element", {pen_action_paint_element_cycle_backward_ptr}},
      {"previous paint element", {pen_action_paint_element_cycle_backward_ptr}},
      {"bigger", {pen_action_size_increase_ptr}},
      {"double the pen", {pen_action_size_increase_ptr}},
      {"smaller", {pen_action_size_decrease_ptr}},
      {"halve the pen", {pen_action_size_decrease_ptr}},
      {"paint", {tools_action_draw_ptr}},
      {"move the pen", moves},
      {"emitter on/off", {emitter_selected_action_enabled_toggle_ptr}},
      {"switches the selected emitter", {emitter_selected_action_enabled_toggle_ptr}},
      {"switch the selected emitter", {emitter_selected_action_enabled_toggle_ptr}},
      {"its flow",
       {emitter_selected_action_flow_increase_ptr, emitter_selected_action_flow_decrease_ptr}},
      {"flow up", {emitter_selected_action_flow_increase_ptr}},
      {"flow down", {emitter_selected_action_flow_decrease_ptr}},
      {"pause", {pause_action_toggle_ptr}},
      {"pause or resume", {pause_action_toggle_ptr}},
      {"step", {pause_action_step_ptr}},
      {"one frame", {pause_action_step_ptr}},
      {"clear", {history_action_clear_ptr}},
      {"quit", {&action_quit}},
      {"help", {toolbar_action_help_toggle_ptr}},
      {"show or hide the help", {toolbar_action_help_toggle_ptr}},
      {"hide the help", {controls_action_escape_ptr}},
      {"cancels", {controls_action_escape_ptr}},
      {"cancels a drag", {controls_action_escape_ptr}},
      {"full screen", {fullscreen}},
      {"save", {keep_action_save_ptr}},
      {"saves the box", {keep_action_save_ptr}},
      {"save the box", {keep_action_save_ptr}},
      {"open the box", {keep_action_open_ptr}},
      {"opens the last", {keep_action_open_ptr}},
      {"undo", {history_action_undo_key_ptr}},
      {"undo the last change", {history_action_undo_key_ptr}},
      {"redo", {history_action_redo_ptr}},
      {"copy", {tools_action_copy_ptr}},
      {"copy the selection", {tools_action_copy_ptr}},
      {"cut", {tools_action_cut_ptr}},
      {"cut the selection", {tools_action_cut_ptr}},
      {"paste", {tools_action_paste_ptr}},
      {"the stamp at the pointer", {tools_action_paste_ptr}},
      {"save the stamp", {keep_action_stamp_save_ptr}},
      {"saves the stamp", {keep_action_stamp_save_ptr}},
      {"open the newest", {keep_action_stamp_open_ptr}},
      {"opens the newest", {keep_action_stamp_open_ptr}},
      {"the next", {tools_action_next_ptr}},
      {"the next tool", {tools_action_next_ptr}},
      {"the next drawing tool", {tools_action_next_ptr}},
      {"pen", {tools_action_choose_ptr(TOOLS_PEN)}},
      {"line", {tools_action_choose_ptr(TOOLS_LINE)}},
      {"rectangle", {tools_action_rectangle_ptr}},
      {"fill", {tools_action_choose_ptr(TOOLS_FILL)}},
      {"select", {tools_action_choose_ptr(TOOLS_SELECT)}},
      {"held while dragging", {tools_action_modifier_ptr}},
      {"holes", {tools_action_holes_ptr}},
      {"stamp's nothing", {tools_action_holes_ptr}},
      {"magnifier", {tools_action_magnifier_ptr}},
  };
}

/* The element an item names for digit key `digit` of `group`: "3 water",
   the digit's place in a range "wall .. fire", or the one element named;
   -1 for none. */
int item_element(const std::string &item, const group_t &group, int digit) {
  const std::string words = lower(item);
  int named = -1, count = 0;
  size_t longest = 0;
  for (int e = 0; e < (int)ELEMENTS_MAX; e++) {
    const std::string name = sandbox_element_name(&elements[e]);
    if (words.find(std::to_string(digit) + " " + name) != std::string::npos &&
        name.size() > longest) {
      longest = name.size();
      named = e;
    }
  }
  if (named >= 0)
    return named;
  static const std::regex range("([a-z]+) ?\\.\\.\\.? ?([a-z]+)");
  std::smatch m;
  if (group.first >= 0 && std::regex_search(words, m, range)) {
    int from = -1, to = -1;
    for (int e = 0; e < (int)ELEMENTS_MAX; e++) {
      from = m[1].str() == sandbox_element_name(&elements[e]) ? e : from;
      to = m[2].str() == sandbox_element_name(&elements[e]) ? e : to;
    }
    EXPECT_EQ(to - from, group.last - group.first) << "the range of \"" << item << "\"";
    return from < 0 ? -1 : from + digit - group.first;
  }
  for (int e = 0; e < (int)ELEMENTS_MAX; e++)
    if (words.find(sandbox_element_name(&elements[e])) != std::string::npos) {
      named = e;
      count++;
    }
  return count == 1 ? named : -1;
}

class KeyWords : public BoundFixture {
protected:
  void SetUp() override {
    BoundFixture::SetUp();
    ASSERT_EQ(map_key[KEY_F11], nullptr) << "F11 is the desktop host's own";
    desktop_bind();
    fullscreen = map_key[KEY_F11];
    ASSERT_NE(fullscreen, nullptr);
    phrases = vocabulary(fullscreen);
  }

  /* Every key of `group` does what `item` says; `where` names the words. */
  void check(const group_t &group, const std::string &item, const std::string &where) {
    for (const key_ref_t &key : group.keys) {
      SCOPED_TRACE(where + ": " + key.name + " (" + std::to_string(key.sym) +
                   (key.ctrl ? ", with Ctrl" : "") + "): \"" + trim(item) + "\"");
      action_t *action = key_action(key);
      ASSERT_NE(action, nullptr) << "bound to nothing";
      keys_checked++;
      if (!key.ctrl && isdigit(key.sym)) {
        const int element = item_element(item, group, key.sym - '0');
        ASSERT_GE(element, 0) << "the words name no element for the key";
        EXPECT_EQ(action, pen_action_paint_element_choose_ptr(element));
        continue;
      }
      const std::string words = lower(item);
      const phrase_t *best = nullptr;
      for (const phrase_t &p : phrases)
        if (words.find(p.words) != std::string::npos &&
            (!best || strlen(p.words) > strlen(best->words)))
          best = &p;
      ASSERT_NE(best, nullptr) << "words this test reads as no action";
      EXPECT_TRUE(best->actions.count(action)) << "the words say \"" << best->words << "\"";
    }
  }

  /* Groups of keys against the items of `text`: one each when they are as
     many (a "head: " before the first item goes with every item), else the
     whole text for each group. */
  void check_groups(const std::vector<group_t> &groups, const std::string &text,
                    const std::string &where) {
    std::vector<std::string> items = split_outside_brackets(text, {", ", " / "});
    const size_t colon = items[0].find(": ");
    if (colon != std::string::npos && without_brackets(items[0]).find(": ") != std::string::npos) {
      const std::string head = items[0].substr(0, colon + 1);
      items[0] = items[0].substr(colon + 2);
      for (std::string &item : items)
        item = head + " " + item;
    }
    for (size_t g = 0; g < groups.size(); g++)
      check(groups[g], without_brackets(groups.size() == items.size() ? items[g] : text), where);
  }

  action_t *fullscreen = nullptr;
  std::vector<phrase_t> phrases;
  int keys_checked = 0;
};

/* The help's rows: the keys column, its keys two spaces apart, against what
   the row and the rows going on from it say. Rows that name no key (the
   mouse, the toolbar, the console, a drag) are the other tests'. */
TEST_F(KeyWords, TheHelpsKeysDoWhatItsRowsSay) {
  int rows = 0;
  for (int row = 0; row < TOOLBAR_HELP_ROWS; row++) {
    const toolbar_help_row_t &r = toolbar_help_rows[row];
    if (!*r.keys)
      continue;
    std::string what = r.what;
    for (int next = row + 1; next < TOOLBAR_HELP_ROWS && !*toolbar_help_rows[next].keys; next++)
      what += std::string(" ") + toolbar_help_rows[next].what;
    /* groups two spaces or a comma apart; keys one space apart go together
       ("+ -"); a row whose column names anything but keys names none */
    std::vector<group_t> groups;
    bool keys_only = true;
    for (const std::string &column : split_outside_brackets(r.keys, {"  "}))
      for (const std::string &part : split_outside_brackets(trim(column), {", "})) {
        if (trim(part).empty())
          continue;
        group_t group;
        if (!group_read(part, &group))
          for (const std::string &key : split_outside_brackets(trim(part), {" "}))
            keys_only = key_names(key, &group.keys) && keys_only;
        groups.push_back(group);
      }
    if (!keys_only)
      groups.clear();
    if (groups.empty())
      continue; /* no key named */
    rows++;
    /* "redo (also Ctrl+Shift+Z)": keys named in passing, for the same */
    static const std::regex also("\\(also ([^)]*)\\)");
    std::smatch m;
    if (std::regex_search(what, m, also)) {
      group_t more;
      ASSERT_TRUE(group_read(m[1].str(), &more)) << m[1].str();
      const std::string before = m.prefix().str();
      const size_t item = before.rfind(", ");
      check(more, item == std::string::npos ? before : before.substr(item + 2), r.keys);
    }
    check_groups(groups, what, std::string("the help's \"") + r.keys + "\"");
  }
  EXPECT_GE(rows, 19) << "rows naming keys";
  EXPECT_GE(keys_checked, 40);
}

/* --help's sentences on the keys and the drawing tools: each clause begins
   with the keys it names ("w/a", "F1 or ?", "Ctrl+C and Ctrl+X"), then what
   they do; keys joined by "/" or "and" take the alternatives of the words
   in turn ("next/previous", "copy and cut"). */
TEST_F(KeyWords, TheKeysHelpNamesDoWhatItSays) {
  std::string help = boxfile_test::run_output(std::string(TUMBLEGRIT_BINARY) + " --help");
  const size_t keys = help.find("\nKeys:");
  ASSERT_NE(keys, std::string::npos) << help;
  help = help.substr(keys + 1);
  for (char &c : help)
    c = c == '\n' ? ' ' : c;
  int clauses = 0;
  for (std::string clause : split_outside_brackets(help, {", ", "; ", ". ", ": "})) {
    clause = trim(clause);
    std::vector<std::string> words;
    std::istringstream in(clause);
    for (std::string w; in >> w;)
      words.push_back(w);
    /* the keys first: names (up to three words) joined by "/", "or", "and" */
    std::vector<group_t> groups;
    std::string joined;
    size_t at = 0;
    while (at < words.size()) {
      bool found = false;
      for (size_t n = 3; n >= 1 && !found; n--) {
        if (at + n > words.size())
          continue;
        std::string name = words[at];
        for (size_t k = 1; k < n; k++)
          name += " " + words[at + k];
        std::vector<group_t> named;
        for (const std::string &part : split_outside_brackets(name, {"/"})) {
          group_t g;
          if (!group_read(part, &g) || (n > 1 && part != name)) {
            named.clear();
            break;
          }
          named.push_back(g);
        }
        if (named.empty())
          continue;
        if (named.size() > 1)
          joined = "/";
        groups.insert(groups.end(), named.begin(), named.end());
        at += n;
        found = true;
      }
      if (!found)
        break;
      if (at < words.size() && (words[at] == "or" || words[at] == "and")) {
        joined = words[at] == "and" ? "and" : joined;
        at++;
      } else {
        break;
      }
    }
    bool keys_named = false;
    for (const group_t &g : groups)
      keys_named = keys_named || !g.keys.empty();
    if (!keys_named)
      continue; /* no key, or the mouse's alone */
    std::string rest;
    for (size_t k = at; k < words.size(); k++)
      rest += (rest.empty() ? "" : " ") + words[k];
    clauses++;
    /* the alternatives: "next/previous" or "copy and cut", as many as keys */
    std::vector<std::string> items(groups.size(), rest);
    if (!joined.empty()) {
      std::vector<std::string> rw;
      std::istringstream rin(rest);
      for (std::string w; rin >> w;)
        rw.push_back(w);
      for (size_t k = 0; k < rw.size(); k++) {
        std::vector<std::string> alternatives;
        const bool and_form = k + 2 < rw.size() && rw[k + 1] == "and";
        if (and_form)
          alternatives = {rw[k], rw[k + 2]};
        else if (rw[k].find('/') != std::string::npos)
          alternatives = split_outside_brackets(rw[k], {"/"});
        if (alternatives.size() != groups.size())
          continue;
        for (size_t g = 0; g < groups.size(); g++) {
          std::string item;
          for (size_t j = 0; j < rw.size(); j++) {
            if (and_form && (j == k + 1 || j == k + 2))
              continue;
            item += (item.empty() ? "" : " ") + (j == k ? alternatives[g] : rw[j]);
          }
          items[g] = item;
        }
        break;
      }
    }
    for (size_t g = 0; g < groups.size(); g++)
      check(groups[g], without_brackets(items[g]), "--help's \"" + clause + "\"");
  }
  EXPECT_GE(clauses, 25) << "clauses naming keys";
  EXPECT_GE(keys_checked, 45);
}

/* The manual page's KEYS: each entry's keys (the bold words of its tag,
   and "or keypad 5" beside them) against its paragraph, and the console
   buttons it names: "(button 13)" the button a key stands in for, "(buttons
   12 and 14 held, then 16)" the combination that does the same. */
TEST_F(KeyWords, TheManualPagesKeysDoWhatItSays) {
  std::ifstream file(TUMBLEGRIT_MANUAL);
  ASSERT_TRUE(file) << TUMBLEGRIT_MANUAL;
  std::vector<std::string> lines;
  bool in_keys = false;
  for (std::string line; std::getline(file, line);) {
    if (line.rfind(".SH", 0) == 0 || line.rfind(".SS", 0) == 0)
      in_keys = line == ".SH KEYS";
    else if (in_keys)
      lines.push_back(std::regex_replace(line, std::regex("\\\\-|\\\\\\(mi"), "-"));
  }
  ASSERT_GT(lines.size(), 50u);
  int entries = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i] != ".TP" || i + 1 >= lines.size())
      continue;
    /* the tag: its arguments, quoted or not, bold and roman in turn (.BR)
       or all bold (.B) */
    const std::string tag = lines[++i];
    std::vector<std::string> args;
    static const std::regex argument("\"([^\"]*)\"|(\\S+)");
    const std::string tag_args = tag.substr(tag.find(' ') + 1);
    for (std::sregex_iterator a(tag_args.begin(), tag_args.end(), argument), end; a != end; ++a)
      args.push_back((*a)[1].matched ? (*a)[1].str() : (*a)[2].str());
    if (tag.rfind(".B ", 0) == 0)
      args = {tag_args[0] == '"' ? args[0] : tag_args};
    std::vector<group_t> groups;
    std::string context;
    bool range = false, synonyms = false;
    for (const std::string &arg : args) {
      std::string words = arg;
      /* "p, or keypad 5": another name for the same, not the next item */
      synonyms = synonyms || words.rfind(", or ", 0) == 0 || words.rfind(" (or ", 0) == 0;
      for (const char *sep : {", or ", ", ", " (or ", " (", ")"})
        if (words.rfind(sep, 0) == 0)
          words = words.substr(strlen(sep));
      words = trim(words);
      group_t group;
      if (words == "..." || words == "..") {
        range = true;
      } else if (range && !groups.empty() && group_read(words, &group)) {
        group_t &from = groups.back();
        ASSERT_TRUE(group_read(from.keys[0].name + " .. " + words, &from)) << tag;
        range = false;
      } else if (!words.empty() && group_read(words, &group)) {
        groups.push_back(group);
      } else if (!words.empty()) {
        context += words + " ";
      }
    }
    std::string text;
    while (i + 1 < lines.size() && lines[i + 1][0] != '.')
      text += lines[++i] + " ";
    ASSERT_FALSE(groups.empty()) << tag;
    entries++;
    if (synonyms)
      for (const group_t &group : groups)
        check(group, without_brackets(context + trim(text)), "the manual's " + tag);
    else
      check_groups(groups, context + trim(text), "the manual's " + tag);

    /* the console's numbers */
    std::smatch m;
    static const std::regex one("button ([0-9]+)\\)"), span("buttons ([0-9]+) to ([0-9]+)"),
        chord("buttons ([0-9]+) and ([0-9]+) held,\\s+then ([0-9]+)");
    int lowest = -1, highest = -1;
    if (std::regex_search(text, m, one))
      lowest = highest = std::stoi(m[1]);
    else if (std::regex_search(text, m, span))
      lowest = std::stoi(m[1]), highest = std::stoi(m[2]);
    if (lowest >= 0) {
      int standing_in = 0;
      for (const group_t &g : groups)
        for (const key_ref_t &key : g.keys)
          if (key_button(key) >= 0) {
            EXPECT_TRUE(key_button(key) >= lowest && key_button(key) <= highest)
                << tag << ": " << key.name << " stands in for button " << key_button(key);
            standing_in++;
          }
      EXPECT_GT(standing_in, 0) << tag << ": no key of it stands in for a button";
    }
    if (std::regex_search(text, m, chord)) {
      for (int hold : {std::stoi(m[1]), std::stoi(m[2])}) {
        const action_t *held = map_joybutton[hold];
        ASSERT_TRUE(held && held->function == controls_chord_action_function) << tag;
        EXPECT_NE(((const controls_chord_action_t *)held)->hold_bit, 0) << tag << ": " << hold;
      }
      const action_t *then = map_joybutton[std::stoi(m[3])];
      ASSERT_TRUE(then && then->function == controls_chord_action_function) << tag;
      const action_t *chorded = ((const controls_chord_action_t *)then)->chorded;
      for (const group_t &g : groups)
        for (const key_ref_t &key : g.keys) {
          /* the key's undo is the one that redoes with Shift */
          const action_t *own = key_action(key) == history_action_undo_key_ptr
                                    ? history_action_undo_ptr
                                    : key_action(key);
          EXPECT_EQ(own, chorded) << tag << ": " << key.name << " and button " << m[3];
        }
    }
  }
  EXPECT_GE(entries, 30);
  EXPECT_GE(keys_checked, 50);
}

} // namespace
