// The listing reader of the tests and the benchmarks (see listing.h): a page break inside a table ("1", the
// page's " Job:" line and the blank line under it) is skipped; a line of a table that starts with a number, or
// holds a field of stars (a value too wide for its field), and does not read as a row is an error.
#include "tests/support/listing.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace zebtest {

namespace {

using cplx = std::complex<double>;
constexpr double kPi = 3.141592653589793;

cplx from_degrees(double modulus, double degrees) { return std::polar(modulus, degrees * kPi / 180.0); }

bool is_integer(const std::string& w) {
    const std::size_t from = !w.empty() && w[0] == '-' ? 1 : 0;
    return w.size() > from && w.find_first_not_of("0123456789", from) == std::string::npos;
}

// Whether the words W, from FROM on, all read as numbers, stored in V.
bool all_numbers(const std::vector<std::string>& w, std::size_t from, std::vector<double>& v) {
    v.clear();
    for (std::size_t k = from; k < w.size(); ++k) {
        double x = 0.0;
        if (!listed_number(w[k], x)) return false;
        v.push_back(x);
    }
    return true;
}

// A line that claims to be a row of a table: a number first, or a field of stars.
bool row_like(const std::string& line, const std::vector<std::string>& w) {
    double x = 0.0;
    return (!w.empty() && listed_number(w[0], x)) || line.find("***") != std::string::npos;
}

[[noreturn]] void malformed(const std::string& what, const std::string& line) {
    throw ListingError("listing: a row of the " + what + " does not read: \"" + line + "\"");
}

// Walks the lines of a listing, telling the page breaks apart: the page mark "1", the head " Job: ..." and the
// blank line under it.
class Lines {
public:
    explicit Lines(const std::string& text) : lines_(listed_lines(text)) {}
    bool more() const { return at_ < lines_.size(); }
    const std::string& peek() const { return lines_[at_]; }
    const std::string& next() { return lines_[at_++]; }
    // Skips a page break at the current line; true when there was one.
    bool skip_page_break() {
        if (!more() || lines_[at_] != "1" || at_ + 1 >= lines_.size() || lines_[at_ + 1].rfind(" Job:", 0) != 0)
            return false;
        at_ += 2;
        if (more() && lines_[at_].find_first_not_of(' ') == std::string::npos) ++at_;
        return true;
    }

private:
    std::vector<std::string> lines_;
    std::size_t at_ = 0;
};

int load_case_of(const std::string& line, const std::string& heading) {
    const std::size_t at = line.find(heading);
    const std::vector<std::string> w = listed_words(line.substr(at + heading.size()));
    return !w.empty() && is_integer(w[0]) ? std::stoi(w[0]) : 0;
}

std::string trimmed(const std::string& s) {
    const std::size_t from = s.find_first_not_of(' ');
    if (from == std::string::npos) return {};
    return s.substr(from, s.find_last_not_of(' ') - from + 1);
}

}  // namespace

bool listed_number(std::string t, double& v) {
    std::replace(t.begin(), t.end(), 'D', 'E');
    std::istringstream in(t);
    return static_cast<bool>(in >> v) && in.eof();
}

std::vector<std::string> listed_words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::vector<std::string> listed_lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// ---- Surface results ----

std::vector<SurfaceTable> surface_tables(const std::string& lst) {
    static const std::string kHeading = "Results of load case";
    std::vector<SurfaceTable> tables;
    Lines in(lst);
    while (in.more()) {
        const std::string& heading = in.next();
        if (heading.find(kHeading) == std::string::npos) continue;
        SurfaceTable t;
        t.load_case = load_case_of(heading, kHeading);
        // Up to the column heading of the amplitudes and phases; a case printed in another form (a
        // point-source test, real and imaginary parts) has none before the stage's end.
        bool columns = false;
        while (in.more() && !columns) {
            const std::string& l = in.peek();
            if (l.find(kHeading) != std::string::npos || l.rfind(" *---", 0) == 0 ||
                l.find("Processor times") != std::string::npos)
                break;
            in.next();
            columns = l.find(" Node ") != std::string::npos && l.find("Ampl. P") != std::string::npos;
        }
        // The second line of the column heading, over the lines under each node.
        if (columns && in.more() && !row_like(in.peek(), listed_words(in.peek()))) in.next();
        while (columns && in.more()) {
            if (in.skip_page_break()) continue;
            const std::string& l = in.peek();
            const std::vector<std::string> w = listed_words(l);
            if (!row_like(l, w)) break;
            in.next();
            std::vector<double> v;
            if (w.size() == 6 && is_integer(w[0]) && all_numbers(w, 1, v)) {
                SurfaceRow r;
                r.node = std::stoi(w[0]);
                r.position = {v[0], v[1], v[2]};
                r.p = from_degrees(v[3], v[4]);
                t.rows.push_back(r);
            } else if (w.size() == 4 && !t.rows.empty() && !t.rows.back().scattering && all_numbers(w, 0, v)) {
                // Under a node of a rigid-scattering case: the incident and the diffracted pressure.
                t.rows.back().scattering = true;
                t.rows.back().incident = from_degrees(v[0], v[1]);
                t.rows.back().diffracted = from_degrees(v[2], v[3]);
            } else if (w.size() == 5 && w[2] == "dg" && !t.rows.empty() && !t.rows.back().compared &&
                       all_numbers({w[0], w[1], w[3], w[4]}, 0, v)) {
                // Under a node of a point-source test: the deviations and the analytic pressure.
                t.rows.back().compared = true;
                t.rows.back().amplitude_deviation = v[0];
                t.rows.back().phase_deviation = v[1];
                t.rows.back().analytic = from_degrees(v[2], v[3]);
            } else {
                malformed("surface results", l);
            }
        }
        tables.push_back(std::move(t));
    }
    if (tables.empty()) throw ListingError("listing: no surface results (\"" + kHeading + "\")");
    return tables;
}

std::vector<SurfaceRow> surface_rows(const std::string& lst, int load_case) {
    std::vector<SurfaceRow> rows;
    for (const SurfaceTable& t : surface_tables(lst))
        if (load_case == 0 || t.load_case == load_case) rows.insert(rows.end(), t.rows.begin(), t.rows.end());
    if (rows.empty())
        throw ListingError("listing: no node rows in the surface results of load case " + std::to_string(load_case));
    return rows;
}

// ---- Field tables ----

std::vector<FieldTable> field_tables(const std::string& lst) {
    static const std::string kCase = "Field tables of load case";
    std::vector<FieldTable> tables;
    Lines in(lst);
    int load_case = 0;
    std::string diagram, pass, previous;
    bool titled = false;  // within the lines of a title
    while (in.more()) {
        if (in.skip_page_break()) continue;  // a title may go on after it
        const std::string l = in.next();
        const bool heading = l.find("REAL PART") != std::string::npos;
        if (l.find(kCase) != std::string::npos) {
            load_case = load_case_of(l, kCase);
            pass.clear();
        } else if (l.rfind(" Diagram ", 0) == 0 || l.rfind(" Monostatic diagram ", 0) == 0) {
            diagram = trimmed(l);
            pass.clear();
        } else if (l.rfind(" Pass ", 0) == 0) {
            pass = trimmed(l);
        } else if (!heading) {
            // A title: the lines in column 2 (and their continuations, indented further) right over the column
            // heading.
            const bool text = l.size() > 1 && l[0] == ' ' && l[1] != ' ';
            if (text && !titled) previous = l;
            titled = text || (titled && l.rfind("   ", 0) == 0 && l.find_first_not_of(' ') != std::string::npos);
            continue;
        }
        if (!heading) {
            titled = false;
            continue;
        }
        titled = false;
        FieldTable t;
        t.load_case = load_case;
        t.diagram = diagram;
        t.pass = pass;
        t.title = trimmed(previous);
        t.columns = l;
        // A table of point sources prints under each row the field of the sources.
        bool under = false;
        if (in.more() && in.peek().find("(under each row") != std::string::npos) {
            in.next();
            under = true;
        }
        std::size_t leads = 0;  // the count of leading values of the table's own rows
        while (in.more()) {
            if (in.skip_page_break()) continue;
            const std::string& row = in.peek();
            const std::vector<std::string> w = listed_words(row);
            if (!row_like(row, w)) break;
            in.next();
            std::vector<double> v;
            const bool numbers = all_numbers(w, 0, v);
            if (numbers && w.size() < 5 && under && !t.rows.empty() && row.rfind("          ", 0) == 0) {
                t.rows.back().below.insert(t.rows.back().below.end(), v.begin(), v.end());
                continue;
            }
            if (w.size() < 5 || !numbers) malformed("field table \"" + t.title + "\"", row);
            FieldRow r;
            r.at.assign(v.begin(), v.end() - 5);
            const double* x = v.data() + v.size() - 5;
            r.p = {x[0], x[1]};
            r.modulus = x[2];
            r.phase = x[3];
            r.level = x[4];
            r.under = under && !t.rows.empty() && !t.rows.back().under && r.at.size() < leads;
            if (!r.under) leads = r.at.size();
            t.rows.push_back(std::move(r));
        }
        tables.push_back(std::move(t));
    }
    if (tables.empty()) throw ListingError("listing: no field tables (no \"REAL PART\" column heading)");
    return tables;
}

std::vector<cplx> field_values(const std::string& lst, const std::string& columns_or_title) {
    std::vector<cplx> out;
    for (const FieldTable& t : field_tables(lst))
        if (t.columns.find(columns_or_title) != std::string::npos || t.titled(columns_or_title))
            for (const FieldRow& r : t.rows) out.push_back(r.p);
    if (out.empty()) throw ListingError("listing: no rows in the field tables of \"" + columns_or_title + "\"");
    return out;
}

// ---- Time-domain histories ----

namespace {

// The rows of the tables under a column heading that starts with "Step Time" and names WHERE ("Node",
// "Point"), each row of VALUES values after the step, the time and the node or point.
std::vector<HistoryRow> histories(const std::string& lst, const std::string& where, std::size_t values) {
    std::vector<HistoryRow> out;
    Lines in(lst);
    while (in.more()) {
        const std::vector<std::string> head = listed_words(in.next());
        if (head.size() < 3 || head[0] != "Step" || head[1] != "Time" || head[2] != where) continue;
        while (in.more()) {
            if (in.skip_page_break()) continue;
            const std::string& l = in.peek();
            const std::vector<std::string> w = listed_words(l);
            if (!row_like(l, w)) break;
            in.next();
            std::vector<double> v;
            if (w.size() != 3 + values || !is_integer(w[0]) || !is_integer(w[2]) || !all_numbers(w, 0, v))
                malformed("histories at each " + where, l);
            out.push_back({std::stoi(w[0]), v[1], std::stoi(w[2]), {v.begin() + 3, v.end()}});
        }
    }
    if (out.empty()) throw ListingError("listing: no history rows at each " + where);
    return out;
}

}  // namespace

std::vector<HistoryRow> node_histories(const std::string& lst) { return histories(lst, "Node", 3); }
std::vector<HistoryRow> point_histories(const std::string& lst) { return histories(lst, "Point", 1); }

// ---- Single lines ----

namespace {

// The numbers of the words W from FROM on, the arrows "-->" skipped; throws, quoting LINE, when one does not
// read.
std::vector<double> numbers_of(const std::vector<std::string>& w, std::size_t from, const std::string& line) {
    std::vector<double> v;
    for (std::size_t k = from; k < w.size(); ++k) {
        if (w[k] == "-->") continue;
        double x = 0.0;
        if (!listed_number(w[k], x)) throw ListingError("listing: not a number in \"" + line + "\"");
        v.push_back(x);
    }
    return v;
}

}  // namespace

std::vector<std::vector<double>> labelled_lines(const std::string& lst, const std::string& label) {
    const std::vector<std::string> want = listed_words(label);
    std::vector<std::vector<double>> out;
    for (const std::string& l : listed_lines(lst)) {
        const std::vector<std::string> w = listed_words(l);
        if (w.size() < want.size() || !std::equal(want.begin(), want.end(), w.begin())) continue;
        out.push_back(numbers_of(w, want.size(), l));
        if (out.back().size() < 2) throw ListingError("listing: fewer than two numbers in \"" + l + "\"");
    }
    if (out.empty()) throw ListingError("listing: no line \"" + label + " ...\"");
    return out;
}

cplx labelled(const std::string& lst, const std::string& label) {
    const std::vector<double> v = labelled_lines(lst, label).front();
    return {v[0], v[1]};
}

std::vector<double> numbers_after(const std::string& lst, const std::string& text, int i) {
    std::size_t at = std::string::npos;
    for (int k = 0; k <= i; ++k) {
        at = lst.find(text, at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos)
            throw ListingError("listing: \"" + text + "\" is not there " + std::to_string(i + 1) + " times");
    }
    const std::size_t end = lst.find('\n', at);
    const std::string rest = lst.substr(at + text.size(), end == std::string::npos ? end : end - at - text.size());
    std::vector<double> v = numbers_of(listed_words(rest), 0, text + rest);
    if (v.empty()) throw ListingError("listing: no number after \"" + text + "\"");
    return v;
}

double number_after(const std::string& lst, const std::string& text) {
    const std::size_t at = lst.find(text);
    if (at == std::string::npos) throw ListingError("listing: no \"" + text + "\"");
    const std::size_t from = at + text.size(), end = lst.find('\n', from);
    const std::vector<std::string> w = listed_words(lst.substr(from, end == std::string::npos ? end : end - from));
    double v = 0.0;
    if (w.empty() || !listed_number(w[0], v)) throw ListingError("listing: not a number after \"" + text + "\"");
    return v;
}

std::vector<std::pair<std::string, double>> processor_times(const std::string& lst) {
    std::vector<std::pair<std::string, double>> out;
    Lines in(lst);
    while (in.more() && in.next().find("Processor times") == std::string::npos) {
    }
    while (in.more()) {
        const std::string& l = in.next();
        const std::size_t colon = l.find(" :");
        if (colon == std::string::npos) break;
        std::string name;
        for (const std::string& w : listed_words(l.substr(0, colon))) name += (name.empty() ? "" : " ") + w;
        const std::vector<std::string> w = listed_words(l.substr(colon + 2));
        double s = 0.0;
        if (w.size() != 2 || w[1] != "s" || !listed_number(w[0], s)) malformed("processor times", l);
        out.emplace_back(name, s);
    }
    if (out.empty()) throw ListingError("listing: no processor times");
    return out;
}

std::string results_text(const std::string& lst) {
    const std::size_t from = lst.find("Results of load case"), to = lst.find("Processor times");
    if (from == std::string::npos || to == std::string::npos || to < from)
        throw ListingError("listing: no results before the processor times");
    std::string text;
    for (const std::string& line : listed_lines(lst.substr(from, to - from)))
        if (line.find("Job:") == std::string::npos && line.find("started at") == std::string::npos &&
            line.find("Threads:") == std::string::npos && line != "1" && !line.empty())
            text += line + '\n';
    return text;
}

std::vector<std::string> thread_lines(const std::string& lst) {
    std::vector<std::string> found;
    for (std::size_t at = lst.find("Threads:"); at != std::string::npos; at = lst.find("Threads:", at + 1)) {
        const std::size_t margin = lst.rfind('\n', at) + 1;
        const std::size_t end = lst.find("cores.", at);
        if (end == std::string::npos) break;
        // The continuation's margin becomes one space.
        std::string line;
        for (std::size_t i = margin; i < end + 6; ++i) {
            if (lst[i] != '\n') {
                line.push_back(lst[i]);
                continue;
            }
            if (line.empty() || line.back() != ' ') line.push_back(' ');
            while (i + 1 < end && lst[i + 1] == ' ') ++i;
        }
        found.push_back(line);
    }
    return found;
}

std::string condition_and_results(const std::string& lst) {
    std::string text;
    const std::size_t rcond = lst.find("singular):");
    if (rcond != std::string::npos) text = lst.substr(rcond, lst.find('\n', rcond) - rcond) + '\n';
    return text + results_text(lst);
}

// ---- Pattern files ----

std::vector<std::pair<double, double>> pattern_rows(const std::string& text) {
    const std::vector<std::string> lines = listed_lines(text);
    std::vector<std::pair<double, double>> rows;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const std::vector<std::string> w = listed_words(lines[i]);
        std::vector<double> v;
        if (w.size() != 2 || !all_numbers(w, 0, v)) malformed("pattern file", lines[i]);
        rows.emplace_back(v[0], v[1]);
    }
    if (rows.empty()) throw ListingError("pattern file: no rows after its title and two header lines");
    return rows;
}

}  // namespace zebtest
