// The reading of a job by another program (zebvorlink): the solver's command loop run between a copy of the
// run state and its restore, under a quiet listing, leaves every object it wrote as it was and nothing on
// the listing. The objects compared are found in the program's own symbol table, not listed here, so that
// a block added to the runtime or the solver is compared as soon as the command loop writes it.
#include "solver/state/run_state_copy.h"

#include <cxxabi.h>
#include <elf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/blocks.h"
#include "runtime/fatal.h"
#include "runtime/listing.h"
#include "runtime/named_arrays.h"
#include "runtime/units.h"
#include "solver/control/command_loop.h"
#include "solver/state/run_blocks.h"
#include "tests/solver/control/command_session.h"

namespace {

// One object of the program's writable data: its demangled name, where it lies and its size.
struct StaticObject {
    std::string name;
    const std::byte* at = nullptr;
    std::size_t size = 0;
};

template <class T>
T at_offset(const std::vector<unsigned char>& file, std::size_t offset) {
    T t;
    std::memcpy(&t, file.data() + offset, sizeof t);
    return t;
}

// Every object of namespace zeb in the .data and .bss sections of this program, from its symbol table.
std::vector<StaticObject> zeb_objects() {
    const std::vector<unsigned char> file = zebtest::read_bytes("/proc/self/exe");
    const auto eh = at_offset<Elf64_Ehdr>(file, 0);
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    for (std::size_t i = 0; i < sections.size(); ++i)
        sections[i] = at_offset<Elf64_Shdr>(file, eh.e_shoff + i * sizeof(Elf64_Shdr));
    const auto text_at = [&](const Elf64_Shdr& table, std::size_t offset) {
        return reinterpret_cast<const char*>(file.data() + table.sh_offset + offset);
    };
    std::vector<bool> writable(sections.size());
    const Elf64_Shdr* symbols = nullptr;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::string_view name = text_at(sections[eh.e_shstrndx], sections[i].sh_name);
        writable[i] = name == ".data" || name == ".bss";
        if (sections[i].sh_type == SHT_SYMTAB) symbols = &sections[i];
    }
    if (symbols == nullptr) return {};
    struct Found {
        std::string name;
        Elf64_Addr value;
        std::size_t size;
    };
    std::vector<Found> found;
    Elf64_Addr block_value = 0;
    for (std::size_t k = 0; k < symbols->sh_size / sizeof(Elf64_Sym); ++k) {
        const auto s = at_offset<Elf64_Sym>(file, symbols->sh_offset + k * sizeof(Elf64_Sym));
        if (ELF64_ST_TYPE(s.st_info) != STT_OBJECT || s.st_size == 0 || s.st_shndx >= writable.size() ||
            !writable[s.st_shndx])
            continue;
        int status = 0;
        const std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(text_at(sections[symbols->sh_link], s.st_name), nullptr, nullptr, &status), &std::free);
        if (status != 0 || std::string_view(demangled.get()).substr(0, 5) != "zeb::") continue;
        found.push_back({demangled.get(), s.st_value, s.st_size});
        if (found.back().name == "zeb::zebct3") block_value = s.st_value;
    }
    // The load address, from one block whose address the program knows.
    const auto* base = reinterpret_cast<const std::byte*>(&zeb::zebct3) - block_value;
    std::vector<StaticObject> out;
    for (const Found& f : found) out.push_back({f.name, base + f.value, f.size});
    return out;
}

using Image = std::vector<std::vector<std::byte>>;

Image image(const std::vector<StaticObject>& objects) {
    Image out;
    for (const StaticObject& o : objects) out.emplace_back(o.at, o.at + o.size);
    return out;
}

std::vector<std::string> differing(const std::vector<StaticObject>& objects, const Image& a, const Image& b) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (a[i] != b[i]) out.push_back(objects[i].name);
    return out;
}

// The job's command file read as zebvorlink reads it, from the blocks of a program that has just started
// and the solver's start values.
void read_as_another_program(const std::string& commands) {
    using namespace zeb;
    zebtest::write_file("case.zeb", commands);
    zebtest::clear_solver_blocks();
    store_start_values();
    lunit.command = 0;
    opnfsr("ZEB", 80, 'F', lunit.command);
    leczeb(ListingHeader::program);
    clsf(lunit.command);
}

// Each job is read over the state that reading the one before left (the program's own state: other
// values than the start values in as many blocks as possible), and must leave that state as it was.
// The jobs differ in title, geometry, loads (the radiation cases allocate the displacement arrays),
// symmetry, formulation, analysis and generation.
const char* const kJobs[] = {
    "examples/chain/chain.zeb",        "examples/sphere.zeb",           "examples/symmetry/symmetry.zeb",
    "examples/meridian/meridian.zeb",  "examples/timedom/timedom.zeb",  "examples/coupling/coupling.zeb",
    "examples/interpol/frequency.zeb", "examples/interpol/storage.zeb", "examples/chain/chain.zeb",
};

// The objects of the runtime that the reading may leave changed, each for its reason.
const char* const kLeftAsTheReadingLeftThem[] = {
    // Every opening of a unit takes the next number, never one given before.
    "zeb::rio::(anonymous namespace)::next_opening()::count",
    // The reader's account of the command file, which the reading closes: its line count, where its last
    // record and cell began and its refills; a file opened on the unit again counts from its start.
    "zeb::(anonymous namespace)::lines_read",
    "zeb::(anonymous namespace)::record_start",
    "zeb::(anonymous namespace)::last_cell",
    "zeb::(anonymous namespace)::refills",
    // The command being read, for the messages of the command loop.
    "zeb::(anonymous namespace)::command_running",
    // Where the last of each command was read, which zebvorrun asks of a reading of its own; a new reading
    // starts it afresh.
    "zeb::(anonymous namespace)::places",
    // The loaded message file and the routine of the last message looked up in it.
    "zeb::(anonymous namespace)::table",
    // The listing that the quiet listing around the reading set aside, read only while one holds.
    "zeb::(anonymous namespace)::aside",
    // The 64-bit count behind the memory total word: the word restored is taken as the total at the next
    // report.
    "zeb::(anonymous namespace)::running_total",
};

std::vector<std::string> not_put_back(const std::vector<std::string>& changed) {
    std::vector<std::string> out;
    for (const std::string& name : changed)
        if (std::find(std::begin(kLeftAsTheReadingLeftThem), std::end(kLeftAsTheReadingLeftThem), name) ==
            std::end(kLeftAsTheReadingLeftThem))
            out.push_back(name);
    return out;
}

TEST(RunStateCopy, AJobReadByAnotherProgramLeavesEveryObjectItWroteAndTheListingAsTheyWere) {
    using namespace zeb;
    const std::vector<StaticObject> objects = zeb_objects();
    ASSERT_FALSE(objects.empty()) << "no symbol table";
    // Every job read once first, so that the tables the readers build on their first use are built.
    for (const char* job : kJobs) {
        zebtest::CommandSession s(zebtest::read_file(zebtest::source(job)), 0);
        program_profile.writes_files = false;
        s.run();
    }
    for (std::size_t j = 1; j < std::size(kJobs); ++j) {
        SCOPED_TRACE(std::string(kJobs[j - 1]) + " then " + kJobs[j]);
        zebtest::CommandSession s(zebtest::read_file(zebtest::source(kJobs[j - 1])), 0);
        program_profile.writes_files = false;
        s.run();
        clsf(lunit.command);
        const Image before = image(objects);
        const std::string listed = s.listing();
        std::vector<std::string> written;
        {
            const RunStateCopy copy;
            {
                const QuietListing quiet;
                read_as_another_program(zebtest::read_file(zebtest::source(kJobs[j])));
            }
            written = differing(objects, before, image(objects));
            copy.restore();
        }
        EXPECT_THAT(written, ::testing::Contains("zeb::zebct3")) << "the job was read";
        EXPECT_THAT(not_put_back(differing(objects, before, image(objects))), ::testing::IsEmpty())
            << "objects the reading wrote and the restore left changed";
        EXPECT_EQ(s.listing(), listed) << "the reading wrote on the listing";
    }
}

// A refusal while the listing is quiet is told on the listing all the same.
TEST(RunStateCopy, ARefusalWhileTheListingIsQuietReachesTheListing) {
    using namespace zeb;
    zebtest::CommandSession s("* refused\nLANGUAGE ENGLISH\nNODES\n1 0 0\n", 1);
    const QuietListing quiet;
    EXPECT_EXIT(s.run(), ::testing::ExitedWithCode(kRefusedExit), "");
    EXPECT_NE(s.listing().find(zebtest::message_text("LECZEB", 2, 1)), std::string::npos) << s.listing();
}

}  // namespace
