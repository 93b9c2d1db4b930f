"""What the real-X suite's test modules share: a private desktop, the program's launcher, and what the
program must show."""
