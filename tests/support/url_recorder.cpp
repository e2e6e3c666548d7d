// Stands in for the web browser in the test prefix: the shell starts it for http and https
// addresses (and for the scheme tavrin-recorder), and it appends the address it was asked to
// open to the file named by TAVRIN_OPENED_LOG, which it inherits from the process that asked.
// Started with no address (run as a program), it writes "(no address)".
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* log = std::getenv("TAVRIN_OPENED_LOG");
    if (!log) return 1;
    FILE* f = std::fopen(log, "ab");
    if (!f) return 2;
    std::fprintf(f, "%s\n", argc > 1 ? argv[1] : "(no address)");
    std::fclose(f);
    return 0;
}
