import { test } from 'node:test';
import assert from 'node:assert/strict';
import { recordVersion, firstRunDefaults } from '../../../ui/js/lifecycle.js';

const NOW = Date.UTC(2025, 5, 15, 12, 0, 0);
const HOUR = 3600000;

test('version record at start-up', () => {
  const cases = [
    // [document before, running version, changed, fields after]
    [{}, '1.0.0', true, { lastRunVersion: '1.0.0' }],
    [{ lastRunVersion: '1.0.0' }, '1.0.0', false, { lastRunVersion: '1.0.0' }],
    [{ lastRunVersion: '1.0.0' }, '1.1.0', true, { lastRunVersion: '1.1.0', updatedTo: '1.1.0', updatedAt: NOW, updatedAuto: false }],
    [
      { lastRunVersion: '1.0.0', autoUpdFrom: '1.0.0', autoUpdAt: NOW - HOUR + 1000 },
      '1.1.0',
      true,
      { lastRunVersion: '1.1.0', autoUpdFrom: '1.0.0', autoUpdAt: NOW - HOUR + 1000, updatedTo: '1.1.0', updatedAt: NOW, updatedAuto: true },
    ],
    [
      { lastRunVersion: '1.0.0', autoUpdFrom: '1.0.0', autoUpdAt: NOW - HOUR },
      '1.1.0',
      true,
      { lastRunVersion: '1.1.0', autoUpdFrom: '1.0.0', autoUpdAt: NOW - HOUR, updatedTo: '1.1.0', updatedAt: NOW, updatedAuto: false },
    ],
    [
      { lastRunVersion: '1.0.5', autoUpdFrom: '1.0.0', autoUpdAt: NOW - 1000 },
      '1.1.0',
      true,
      { lastRunVersion: '1.1.0', autoUpdFrom: '1.0.0', autoUpdAt: NOW - 1000, updatedTo: '1.1.0', updatedAt: NOW, updatedAuto: false },
    ],
    [{ theme: 'dark' }, '', false, { theme: 'dark' }],
  ];
  for (const [before, version, changed, after] of cases) {
    const cfg = structuredClone(before);
    assert.equal(recordVersion(cfg, version, NOW), changed, JSON.stringify(before));
    assert.deepEqual(cfg, after);
  }
});

test('first-run defaults fill only what was never set', () => {
  assert.deepEqual(firstRunDefaults({}, NOW), { installedAt: NOW, lastMaint: NOW, autostart: true, reminders: true, autoPerf: true });
  const kept = { installedAt: 5, lastMaint: 7, autostart: false, reminders: false, autoPerf: false, mode: 'publico' };
  assert.deepEqual(firstRunDefaults(structuredClone(kept), NOW), kept);
});
