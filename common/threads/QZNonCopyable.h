#pragma once

// Empty base that makes a derived class impossible to copy or assign.
class QZNonCopyable {
  protected:
    QZNonCopyable() {}
    ~QZNonCopyable() {}

  public:
    QZNonCopyable(const QZNonCopyable&) = delete;
    QZNonCopyable& operator=(const QZNonCopyable&) = delete;
};
