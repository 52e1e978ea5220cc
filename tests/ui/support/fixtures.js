// Small stored documents for the browser tests and the benchmark.
export const DAY = 86400000;
export const GiB = 1073741824;
export const MONTH = 30.44 * DAY;

/** A fresh health reading of a mid-range laptop; `over` replaces top-level fields. */
export function sampleHealth(over = {}) {
  return {
    ok: true,
    at: Date.now(),
    pc: { maker: 'Lenovo', model: 'IdeaPad 3 15ITL6', ramBytes: 8 * GiB, ramUsedPct: 74, os: 'Windows 11 Home' },
    disk: { media: 'SSD', health: 'Healthy' },
    sysDrive: { size: 237 * GiB, free: 40 * GiB },
    battery: { percent: 80, healthPct: 82 },
    av: [{ name: 'Windows Defender', enabled: true, upToDate: true }],
    lastUpdate: Date.now() - 12 * DAY,
    rebootPending: false,
    fastStartup: true,
    startupOn: 9,
    lastBoot: Date.now() - 2 * DAY,
    ...over,
  };
}
