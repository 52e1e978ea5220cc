// Every screen of this part of the page, in both themes: no serious or critical accessibility
// finding, and a screenshot at the designed size kept under artifacts/ for people to look at.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { VardeloPage, useDemoServer } from '../support/vardelo_page.js';
import { sampleHealth, DAY, GiB, MONTH } from '../support/fixtures.js';

const server = useDemoServer();

function health(over = {}) {
  return sampleHealth({
    pc: { maker: 'Lenovo', model: 'IdeaPad 3 15ITL6', ramBytes: 8 * GiB, ramUsedPct: 83, os: 'Windows 11 Home' },
    disk: { media: 'HDD', health: 'Healthy' },
    sysDrive: { size: 237 * GiB, free: 21 * GiB },
    battery: { percent: 64, healthPct: 71 },
    lastUpdate: Date.now() - 48 * DAY,
    rebootPending: true,
    startupOn: 11,
    lastBoot: Date.now() - 9 * DAY,
    ...over,
  });
}

const customer = (months, extra = {}) => ({
  mode: 'cliente',
  order: '48213',
  vinculo: 'verificado',
  cliente: 'María',
  lastService: Date.now() - months * MONTH,
  health: health(),
  junkLeft: 1.2 * GiB,
  stats: { freedBytes: 3.4 * GiB, startupDisabled: 3, firstScore: 52 },
  bootHistory: [{ at: Date.now() - DAY, sec: 38, boot: 1 }],
  bootBaseline: 61,
  optimizado: true,
  adblock: { on: true },
  ...extra,
});

// Each screen: how to reach it and what must be on show before the picture is taken.
const SCREENS = [
  { name: 'welcome', cfg: null, ready: (p) => p.page.locator('.door h1').waitFor() },
  {
    name: 'link',
    cfg: null,
    go: async (p) => {
      await p.chooseCustomer();
      await p.typeOrder('4521');
      await p.typeDni('12');
      await p.link();
    },
    ready: (p) => p.page.locator('#lk-err', { hasText: 'DNI' }).waitFor(),
  },
  { name: 'home-reading', cfg: { mode: 'publico', lastMaint: Date.now() - 3 * DAY }, speed: 50, ready: (p) => p.page.locator('.tiles-wait').waitFor() },
  {
    name: 'home-public',
    cfg: { mode: 'publico', health: health(), junkLeft: 0, lastMaint: Date.now() - 3 * DAY },
    ready: (p) => p.waitForGaugeToSettle(),
  },
  {
    name: 'home-detail',
    cfg: { mode: 'publico', health: health({ sysDrive: { size: 237 * GiB, free: 19 * GiB } }), lastMaint: Date.now() - DAY },
    go: (p) => p.page.getByRole('button', { name: 'Ver detalle del puntaje' }).click(),
    ready: (p) => p.waitForGaugeToSettle(),
  },
  { name: 'home-service-due', cfg: customer(7), ready: (p) => p.waitForGaugeToSettle() },
  { name: 'home-service-overdue', cfg: customer(13, { testOrder: true }), ready: (p) => p.waitForGaugeToSettle() },
  { name: 'home-service-ok', cfg: customer(2), ready: (p) => p.waitForGaugeToSettle() },
  { name: 'home-narrow', cfg: customer(7, { navMini: false }), width: 759, ready: (p) => p.waitForGaugeToSettle() },
  {
    name: 'confirm-dialog',
    cfg: { mode: 'publico', health: health() },
    go: (p) => p.page.evaluate(() => import('./js/dialogs.js').then((m) => { m.confirmBox('¿Cerrar Spotify?', 'Se va a cerrar y vas a perder lo que no guardaste.', 'Cerrar', true); })),
    ready: (p) => p.page.locator('.modal').waitFor(),
  },
];

for (const theme of ['dark', 'light']) {
  for (const s of SCREENS) {
    test(`${s.name} in the ${theme} theme: accessible, and pictured`, async () => {
      const cfg = s.cfg ? { ...s.cfg, theme } : { theme };
      const p = await VardeloPage.open(`${server.url}/`, { cfg, width: s.width || 1060, height: 720, speed: s.speed || 0.15 });
      try {
        if (s.go) await s.go(p);
        await s.ready(p);
        assert.equal(await p.theme(), theme);
        await p.screenshot(`${s.name}-${theme}`);
        assert.deepEqual(await p.axeViolations(), []);
        assert.deepEqual(p.errors, []);
      } finally {
        await p.close();
      }
    });
  }
}
