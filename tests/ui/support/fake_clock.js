// A simulated clock for the page's timers: `advance` runs every timer that falls due, in time
// order, letting the promises each one starts settle before the next fires. Hours pass at once.

export class FakeClock {
  constructor(start = Date.UTC(2025, 5, 15, 12, 0, 0)) {
    this.t = start;
    this.seq = 0;
    this.timers = new Map();
    /** Every timer that fired: { at, ms } (ms is the delay it was set with). */
    this.fired = [];
  }

  now() {
    return this.t;
  }

  setTimeout(fn, ms) {
    const id = ++this.seq;
    this.timers.set(id, { at: this.t + Math.max(0, ms | 0), ms, fn, id });
    return id;
  }

  clearTimeout(id) {
    this.timers.delete(id);
  }

  pending() {
    return [...this.timers.values()].map((t) => ({ in: t.at - this.t, ms: t.ms }));
  }

  async settle() {
    // Enough turns for chains of awaited fakes to finish.
    for (let i = 0; i < 50; i++) await Promise.resolve();
  }

  async advance(ms) {
    const end = this.t + ms;
    await this.settle();
    for (;;) {
      let next = null;
      for (const t of this.timers.values()) if (t.at <= end && (!next || t.at < next.at || (t.at === next.at && t.id < next.id))) next = t;
      if (!next) break;
      this.timers.delete(next.id);
      this.t = next.at;
      this.fired.push({ at: next.at, ms: next.ms });
      next.fn();
      await this.settle();
    }
    this.t = end;
    await this.settle();
  }
}
