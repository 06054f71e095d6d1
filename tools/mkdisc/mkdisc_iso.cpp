/*
 * Makes an ISO image of a folder tree by running xorriso, and returns the reason for a failure
 * through why.
 */
#include "common/run_program.h"
#include "mkdisc/mkdisc.h"

#include <filesystem>
#include <system_error>

bool mkdisc_have_xorriso() {
    return program_on_path("xorriso");
}

bool mkdisc_write_iso(const std::string& tree_dir, const std::string& iso_path, std::string* why) {
    std::error_code ec;
    if (!std::filesystem::is_directory(tree_dir, ec)) {
        *why = tree_dir + " is not a folder";
        return false;
    }
    // xorriso would add a session to an image that is already there.
    std::filesystem::remove(iso_path, ec);
    std::string output;
    // -no_rc keeps the user's own xorriso settings out of the image, and -map places the contents
    // of tree_dir at its root.
    if (!run_program({"xorriso", "-no_rc", "-report_about", "FAILURE", "-outdev", iso_path,
                      "-volid", "KOVIR", "-map", tree_dir, "/", "-commit"},
                     &output, why)) {
        *why = "making " + iso_path + ": " + *why + (output.empty() ? "" : "\n" + output);
        return false;
    }
    return true;
}
