// Every screen of the page, in navigation order: its id (also the page name that deep links and
// notifications carry), its label and icon, and the module that draws it.
//
// A screen module exports `draw(col, entry)`: it fills the main panel's column from `state` and
// returns the handlers of what it drew (see shell.js). To add a screen, write its module under
// screens/ and name it on its line here.

import * as home from './screens/home.js';
import * as startupPrograms from './screens/startup_programs.js';
import * as runningPrograms from './screens/running_programs.js';
import * as freeSpace from './screens/free_space.js';
import * as healthCheck from './screens/health_check.js';
import * as internetSpeed from './screens/internet_speed.js';
import * as optimize from './screens/optimize.js';
import * as adBlocking from './screens/ad_blocking.js';
import * as settings from './screens/settings.js';
import * as equipment from './screens/equipment.js';

/** The navigation list: screens and group headers; the foot entry stands apart at the bottom. */
export const NAV = Object.freeze([
  { id: 'inicio', label: 'Inicio', screen: home },
  { header: 'Mejorar' },
  { id: 'optim', label: 'Optimizar', screen: optimize },
  { id: 'limpieza', label: 'Liberar espacio', screen: freeSpace },
  { id: 'arranque', label: 'Programas al iniciar', screen: startupPrograms },
  { id: 'anuncios', label: 'Bloquear anuncios', screen: adBlocking },
  { header: 'Revisar' },
  { id: 'salud', label: 'Salud', screen: healthCheck },
  { id: 'velocidad', label: 'Velocidad de internet', screen: internetSpeed },
  { id: 'procesos', label: 'En uso ahora', screen: runningPrograms },
  { id: 'equipo', label: 'Mi equipo', screen: equipment },
]);
export const NAV_FOOT = Object.freeze({ id: 'ayuda', label: 'Ayuda y ajustes', screen: settings });

export const SCREENS = Object.freeze([...NAV.filter((n) => n.id), NAV_FOOT]);
export const SCREEN_IDS = Object.freeze(SCREENS.map((s) => s.id));

/** The registry entry of a screen id, or null for anything else (other texts, inherited names). */
export function screenEntry(id) {
  return SCREENS.find((s) => s.id === id) || null;
}

export function knownScreen(id) {
  return typeof id === 'string' && SCREEN_IDS.includes(id);
}
