// The page's clock, behind one small object so that the background routine and the update
// timers can be driven by a simulated clock in tests and benchmarks.

export const realClock = {
  now: () => Date.now(),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (id) => clearTimeout(id),
};
