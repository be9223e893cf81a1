/*
 * Pages long lists and reads the operator's answers, a whole line at a time. Pager::Next keeps the
 * last answer and any number in it, which AskChoice then takes as its starting value. A caller
 * must stop listing once Next returns false.
 */
#include "builder/inspect/Paging.h"

#include <cstdio>
#include <cstdlib>

#include "builder/frame/Console.h"

bool ReadWholeAnswer(std::string& answer) {
    answer.clear();
    FILE* in = ConsoleInput();
    fflush(stdout);
    fflush(stderr);
    int c;
    bool any = false;
    while ((c = fgetc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        answer += static_cast<char>(c);
    }
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return any;
}

bool Pager::Next() {
    ++iLines;
    if (!bPaging || iLines % 20 != 0) return true;
    fprintf(stderr, "%s", sQuestion.c_str());
    if (!ReadWholeAnswer(sAnswer)) return false;
    const char first = sAnswer.empty() ? '\0' : sAnswer[0];
    if (first == 'A' || first == 'a') {
        bPaging = false;
        return true;
    }
    if (first == 'Q' || first == 'q') return false;
    // atoi gives 0 for text, so an unknown word just continues the list. Any other number is kept
    // unchecked, even 999; AskChoice tests the range later.
    if (int n = atoi(sAnswer.c_str())) {
        iChoice = n;
        return false;
    }
    return true;
}

int AskChoice(int given, int count) {
    int choice = given;
    for (;;) {
        if (choice >= 1 && choice <= count) return choice;
        if (choice != 0) fprintf(stderr, "Choose from 1 to %d.\n", count);
        fprintf(stderr, "Enter choice:");
        std::string answer;
        if (!ReadWholeAnswer(answer)) return 0;
        choice = atoi(answer.c_str());
        if (choice == 0) return 0;
    }
}
