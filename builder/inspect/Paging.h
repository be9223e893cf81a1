#pragma once

// The paging prompt of the find and test lists: a long list stops after
// every 20 lines and asks whether to go on; a number answered there is the
// operator's choice of an entry.

#include <string>

// The choice of an entry 1 to count: given, when it is one; else asked with
// "Enter choice:" until an entry, an empty answer, text or the end of input
// (those give 0). A number outside the list is refused and asked again.
int AskChoice(int given, int count);

class Pager {
  public:
    explicit Pager(const char* question = "Hit <Enter> for more, A for all, Q to quit, or enter choice:")
        : sQuestion(question) {}

    // Counts a line shown; after every 20 while paging is on, asks. False
    // when the list is to end (Q, a choice, or the end of input).
    bool Next();
    // A number given at the prompt (0 when none).
    int Choice() const { return iChoice; }
    bool Paging() const { return bPaging; }
    void SetPaging(bool on) { bPaging = on; }
    // Starts counting lines again (a new page).
    void Restart() { iLines = 0; }
    // The answer of the last prompt, for callers with answers of their own.
    const std::string& LastAnswer() const { return sAnswer; }

    // The choice of an entry 1 to count: the one given at the prompt, else asked.
    int AskChoice(int count) { return ::AskChoice(iChoice, count); }

  private:
    std::string sQuestion;
    std::string sAnswer;
    int iLines = 0;
    int iChoice = 0;
    bool bPaging = true;
};

// Reads one answer line whole (its line end removed): false at the end of input.
bool ReadWholeAnswer(std::string& answer);
