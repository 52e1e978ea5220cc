// Entry point: load the screens (each registers itself), then start the page.
import { start } from './app.js';
import './screens/upcoming.js';
import './screens/home.js';
import './screens/welcome.js';

start();
